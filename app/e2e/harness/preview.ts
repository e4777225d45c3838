// The built UI behind `vite preview` for one test file: its worker's server
// with the handshake pointed at the file's data directory, or, for
// another config and build (the widget gallery), a server of its own.
import { launchPreview, pointPreviewAt, type Preview, type PreviewOptions } from "./preview-server.ts";
import { workerPreview } from "./shared.ts";

export type { Preview, PreviewOptions } from "./preview-server.ts";

export async function startPreview(options: PreviewOptions = {}): Promise<Preview> {
  if (options.args) return launchPreview(options);
  const { url, dataLink } = workerPreview();
  pointPreviewAt(dataLink, options.dataDir);
  return {
    url,
    port: Number(new URL(url).port),
    async stop() {
      pointPreviewAt(dataLink, undefined);
    },
  };
}
