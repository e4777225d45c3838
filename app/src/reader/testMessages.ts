// Messages and sidecar helpers for the reader's tests.
import type { ThreadMessage } from "./readerSidecar";

export const testDay = new Date(2026, 2, 9, 9, 0).getTime();

export function message(id: string, patch: Partial<ThreadMessage> = {}, minutes = 0): ThreadMessage {
  return {
    id,
    subject: "Plans for spring",
    fromName: `Sender ${id}`,
    fromEmail: `${id}@example.com`,
    to: "me@example.com",
    cc: "",
    dateMs: testDay + minutes * 60_000,
    text: `Text of ${id}`,
    html: `<p>Body of ${id}</p>`,
    ...patch,
  };
}

export function thread(count: number, patch: Partial<ThreadMessage> = {}): ThreadMessage[] {
  return Array.from({ length: count }, (_, i) => message(`m${i + 1}`, patch, i * 10));
}

export interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(err: unknown): void;
}

export function deferred<T>(): Deferred<T> {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
