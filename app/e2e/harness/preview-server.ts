// A `vite preview` process of its own on a free loopback port, with the
// handshake route reading the given data directory.
import { renameSync, rmSync, symlinkSync } from "node:fs";
import { basename, dirname, join } from "node:path";
import { APP_DIR } from "./paths.ts";
import { freePort } from "./ports.ts";
import { sleep, startChild, stopChild, type Child } from "./child.ts";

export interface Preview {
  url: string; // "http://127.0.0.1:<port>"
  port: number;
  stop(): Promise<void>;
}

export interface PreviewOptions {
  // $QUILLPOST_DATA_DIR of the server; unset means "/__handshake" answers 503.
  dataDir?: string;
  timeoutMs?: number;
  // More `vite preview` arguments (the widget gallery's config and build) and
  // the path that tells the server is up.
  args?: string[];
  readyPath?: string;
}

const VITE = join(APP_DIR, "node_modules", "vite", "bin", "vite.js");

async function answers(url: string): Promise<boolean> {
  try {
    const res = await fetch(url, { signal: AbortSignal.timeout(1000) });
    await res.arrayBuffer();
    return res.ok;
  } catch {
    return false;
  }
}

async function attempt(options: PreviewOptions): Promise<Preview | { child: Child; failed: string }> {
  const port = await freePort();
  const env: NodeJS.ProcessEnv = { ...process.env };
  delete env.QUILLPOST_DATA_DIR;
  if (options.dataDir) env.QUILLPOST_DATA_DIR = options.dataDir;
  const child = startChild(
    process.execPath,
    [
      VITE,
      "preview",
      "--host",
      "127.0.0.1",
      "--port",
      String(port),
      "--strictPort",
      ...(options.args ?? []),
    ],
    { cwd: APP_DIR, env },
  );
  const url = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + (options.timeoutMs ?? 20_000);
  while (Date.now() < deadline) {
    if (child.hasExited()) return { child, failed: "exited" };
    if (await answers(`${url}${options.readyPath ?? "/"}`)) {
      return { url, port, stop: () => stopChild(child, "sigterm") };
    }
    await sleep(100);
  }
  await stopChild(child, "sigterm");
  return { child, failed: "did not answer in time" };
}

export async function launchPreview(options: PreviewOptions = {}): Promise<Preview> {
  let last = "";
  // The free port can be taken between the probe and the server's bind.
  for (let i = 0; i < 3; i++) {
    const result = await attempt(options);
    if ("url" in result) return result;
    last = `vite preview ${result.failed}:\n${result.child.output()}`;
  }
  throw new Error(last);
}

// Points a shared server's handshake (its $QUILLPOST_DATA_DIR is `link`) at
// `dataDir`, or at nothing, where it answers 503.
export function pointPreviewAt(link: string, dataDir: string | undefined): void {
  if (!dataDir) {
    rmSync(link, { force: true });
    return;
  }
  // Made beside the link and renamed over it, so a request never finds no link.
  const next = join(dirname(link), `.${basename(link)}.next`);
  rmSync(next, { force: true });
  symlinkSync(dataDir, next);
  renameSync(next, link);
}
