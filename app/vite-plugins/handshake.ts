// Serves GET "/__handshake" from the dev and preview servers, so a page that
// runs in a plain browser finds the stand-in sidecar the shell would have
// told it about. The body is the sidecar's "runtime.json" as written.
import { readFile } from "node:fs/promises";
import { join } from "node:path";
import type { IncomingMessage, ServerResponse } from "node:http";
import type { Plugin } from "vite";

export const HANDSHAKE_PATH = "/__handshake";

type Next = (err?: unknown) => void;

// The data directory is read per request, so a sidecar started after the
// server (as the browser tests do) is found.
export function handshakeMiddleware(dataDir: () => string | undefined = () => process.env.QUILLPOST_DATA_DIR) {
  return async (req: IncomingMessage, res: ServerResponse, next: Next): Promise<void> => {
    const path = (req.url ?? "").split("?")[0];
    if (path !== HANDSHAKE_PATH) {
      next();
      return;
    }
    res.setHeader("Cache-Control", "no-store");
    if (req.method !== "GET" && req.method !== "HEAD") {
      res.statusCode = 405;
      res.setHeader("Allow", "GET, HEAD");
      res.end();
      return;
    }
    // The token is for this server's own pages: Vite's CORS defaults would
    // also let a page of any other local port read it.
    const origin = req.headers.origin;
    if (origin !== undefined && origin !== `http://${req.headers.host ?? ""}`) {
      res.statusCode = 403;
      res.end();
      return;
    }
    const dir = dataDir();
    let body: Buffer | undefined;
    if (dir) {
      try {
        body = await readFile(join(dir, "runtime.json"));
      } catch {
        body = undefined;
      }
    }
    if (!body) {
      res.statusCode = 503;
      res.setHeader("Content-Type", "text/plain; charset=utf-8");
      res.end("sidecar-not-ready");
      return;
    }
    res.statusCode = 200;
    res.setHeader("Content-Type", "application/json");
    res.setHeader("Content-Length", body.length);
    res.end(req.method === "HEAD" ? undefined : body);
  };
}

export function handshakePlugin(): Plugin {
  return {
    name: "quillpost:handshake",
    // Added directly (not as a post hook) so it runs before the SPA fallback;
    // Vite's host check still runs first, which keeps DNS-rebound pages out.
    configureServer(server) {
      server.middlewares.use(handshakeMiddleware());
    },
    configurePreviewServer(server) {
      server.middlewares.use(handshakeMiddleware());
    },
  };
}
