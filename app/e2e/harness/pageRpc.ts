// One request to the stand-in sidecar on a connection of its own, opened from
// the page (whose origin the sidecar accepts), as another client would.
import type { Page } from "playwright-core";

export function pageRpc<T>(page: Page, method: string, params: Record<string, unknown> = {}): Promise<T> {
  return page.evaluate(
    async ({ method, params }) => {
      const handshake = (await (await fetch("/__handshake", { cache: "no-store" })).json()) as { port: number; token: string };
      return new Promise<T>((resolve, reject) => {
        const ws = new WebSocket(`ws://127.0.0.1:${handshake.port}`);
        ws.onopen = () => ws.send(JSON.stringify({ type: "hello", token: handshake.token }));
        ws.onmessage = (e) => {
          const frame = JSON.parse(String(e.data)) as { type: string; result?: T; error?: { message?: string }; message?: string };
          if (frame.type === "welcome") ws.send(JSON.stringify({ type: "rpc", id: 1, method, params }));
          if (frame.type === "rpc-result") {
            resolve(frame.result as T);
            ws.close();
          }
          if (frame.type === "rpc-error") reject(new Error(frame.error?.message ?? frame.message));
        };
        setTimeout(() => reject(new Error(`${method}: no answer in time`)), 20_000);
      });
    },
    { method, params },
  ) as Promise<T>;
}
