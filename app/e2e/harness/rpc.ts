// One request to the stand-in on a connection of its own, made from the
// page (which knows the handshake), so a test can set up or check the store
// beside what the UI does.
import type { Page } from "playwright-core";

export function pageRpc<T>(page: Page, method: string, params: Record<string, unknown> = {}): Promise<T> {
  return page.evaluate(
    async ({ method, params }) => {
      const handshake = (await (await fetch("/__handshake", { cache: "no-store" })).json()) as { port: number; token: string };
      return new Promise<unknown>((resolve, reject) => {
        const ws = new WebSocket(`ws://127.0.0.1:${handshake.port}`);
        const timer = setTimeout(() => {
          ws.close();
          reject(new Error(`no answer to ${method} in time`));
        }, 15_000);
        ws.onopen = () => ws.send(JSON.stringify({ type: "hello", token: handshake.token }));
        ws.onmessage = (e) => {
          const frame = JSON.parse(String(e.data)) as { type: string; result?: unknown; message?: string; error?: { message?: string } };
          if (frame.type === "welcome") ws.send(JSON.stringify({ type: "rpc", id: 1, method, params }));
          if (frame.type === "rpc-result" || frame.type === "rpc-error") {
            clearTimeout(timer);
            ws.close();
            if (frame.type === "rpc-result") resolve(frame.result);
            else reject(new Error(frame.error?.message ?? frame.message ?? "rpc-error"));
          }
        };
      });
    },
    { method, params },
  ) as Promise<T>;
}
