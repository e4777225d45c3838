// Steps that may make the engine ask for a Google sign-in first. The count of
// sign-ins under way is what the wait dialog shows from; a cancelled sign-in
// is no error: the step gives null and the caller changes nothing.
import { useSyncExternalStore } from "react";

export const googleCancelledMessage = "Google sign-in cancelled.";

let count = 0;
const listeners = new Set<() => void>();

function setCount(next: number): void {
  count = next;
  for (const listener of listeners) listener();
}

function messageOf(err: unknown): string | null {
  if (err instanceof Error) return err.message;
  if (err && typeof err === "object" && typeof (err as { message?: unknown }).message === "string") return (err as { message: string }).message;
  return typeof err === "string" ? err : null;
}

export async function withSignIn<T>(step: () => Promise<T>): Promise<T | null> {
  setCount(count + 1);
  try {
    return await step();
  } catch (err) {
    if (messageOf(err) === googleCancelledMessage) return null;
    throw err;
  } finally {
    setCount(count - 1);
  }
}

export function useSigningIn(): boolean {
  return useSyncExternalStore(
    (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    () => count > 0,
  );
}
