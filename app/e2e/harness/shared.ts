// What the run's global set-up starts once and the test files share: one
// Chromium (each file opens its own fresh context in it) and, for each worker,
// one `vite preview` of app/dist, whose handshake route reads the data
// directory behind a link that the file running in that worker points at its
// own sidecar. A worker runs one file at a time, so one link each is enough.
import { inject } from "vitest";

export interface WorkerPreview {
  // "http://127.0.0.1:<port>" of the worker's `vite preview`.
  url: string;
  // The path the server has as $QUILLPOST_DATA_DIR: absent, or a link.
  dataLink: string;
}

export interface SharedServers {
  // The Chromium browser server's WebSocket endpoint.
  chromiumEndpoint: string;
  // One preview server per worker, the first for worker 1.
  previews: WorkerPreview[];
}

declare module "vitest" {
  export interface ProvidedContext {
    sharedServers: SharedServers;
  }
}

export function sharedServers(): SharedServers {
  const shared = inject("sharedServers");
  if (!shared) throw new Error("the browser tests' shared servers are missing: run them with --config vitest.e2e.config.ts");
  return shared;
}

// The preview server of the worker this file runs in.
export function workerPreview(): WorkerPreview {
  const { previews } = sharedServers();
  const worker = Number(process.env.VITEST_POOL_ID ?? "1");
  const preview = previews[worker - 1];
  if (!preview) throw new Error(`no preview server for browser-test worker ${worker} of ${previews.length}`);
  return preview;
}
