// One request to the sidecar from the page, on a connection of its own: what
// tests use to reach the stand-in's dev methods with the page's own handshake.
import type { Page } from "playwright-core";

export function pageRpc<T>(page: Page, method: string, params: Record<string, unknown>): Promise<T> {
  return page.evaluate(
    async ({ method, params }) => {
      const handshake = (await (await fetch("/__handshake", { cache: "no-store" })).json()) as { port: number; token: string };
      return new Promise<T>((resolve, reject) => {
        const ws = new WebSocket(`ws://127.0.0.1:${handshake.port}`);
        ws.onopen = () => ws.send(JSON.stringify({ type: "hello", token: handshake.token }));
        ws.onmessage = (e) => {
          const frame = JSON.parse(String(e.data)) as { type: string; result?: T; message?: string };
          if (frame.type === "welcome") ws.send(JSON.stringify({ type: "rpc", id: 1, method, params }));
          if (frame.type === "rpc-result") {
            resolve(frame.result as T);
            ws.close();
          }
          if (frame.type === "rpc-error") reject(new Error(frame.message));
        };
        setTimeout(() => reject(new Error("no answer in time")), 15_000);
      });
    },
    { method, params },
  ) as Promise<T>;
}
