// What the run's global set-up starts once and every test file shares: one
// Chromium (each file opens its own fresh context in it) and one `vite preview`
// of app/dist, whose handshake route reads the data directory behind a link
// that the file running now points at its own sidecar. Files run one at a time,
// so one link is enough.
import { inject } from "vitest";

export interface SharedServers {
  // The Chromium browser server's WebSocket endpoint.
  chromiumEndpoint: string;
  // "http://127.0.0.1:<port>" of the shared `vite preview`.
  previewUrl: string;
  // The path the preview server has as $QUILLPOST_DATA_DIR: absent, or a link.
  previewDataLink: string;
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
