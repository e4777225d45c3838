// The built UI behind `vite preview` for one test file: the run's shared
// server with its handshake pointed at the file's data directory, or, for
// another config and build (the widget gallery), a server of its own.
import { launchPreview, pointPreviewAt, type Preview, type PreviewOptions } from "./preview-server.ts";
import { sharedServers } from "./shared.ts";

export type { Preview, PreviewOptions } from "./preview-server.ts";

export async function startPreview(options: PreviewOptions = {}): Promise<Preview> {
  if (options.args) return launchPreview(options);
  const { previewUrl, previewDataLink } = sharedServers();
  pointPreviewAt(previewDataLink, options.dataDir);
  return {
    url: previewUrl,
    port: Number(new URL(previewUrl).port),
    async stop() {
      pointPreviewAt(previewDataLink, undefined);
    },
  };
}
