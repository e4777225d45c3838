// How the page learns the sidecar's port and token.
import { inDesktopShell } from "../shell";
// Straight to the bridge, not through invokeShell's command module: the
// page's first shell calls would wait for that module to be fetched.
import { bridgeInvoke } from "../shell/bridge";

export const handshakePath = "/__handshake";

// Inside the shell the shell answers from the sidecar's runtime file; any
// failure there, and every page outside the shell, asks the page's own server.
export async function fetchHandshake(): Promise<unknown> {
  if (inDesktopShell()) {
    try {
      return await bridgeInvoke("get_handshake");
    } catch {
      // falls through to the page's own server
    }
  }
  const res = await fetch(handshakePath, { cache: "no-store" });
  if (!res.ok) throw new Error("sidecar-not-ready");
  return res.json();
}

// The socket address and token of a handshake, or undefined when it has no
// usable port: such a handshake counts as no handshake at all.
export function connectTarget(handshake: unknown): { url: string; token: unknown } | undefined {
  if (typeof handshake !== "object" || handshake === null || Array.isArray(handshake)) return undefined;
  const { port, token } = handshake as { port?: unknown; token?: unknown };
  if (typeof port !== "number" || !Number.isInteger(port) || port < 1 || port > 65535) return undefined;
  return { url: `ws://127.0.0.1:${port}`, token };
}
