// Fails the browser-test run at once, with the fix, when its inputs are
// missing; then starts what every test file shares: Chromium as a browser
// server and `vite preview` of app/dist (see shared.ts).
import { existsSync } from "node:fs";
import { join } from "node:path";
import { chromium } from "playwright-core";
import type { TestProject } from "vitest/node";
import { CHROMIUM, CHROMIUM_ARGS, DIST_DIR } from "./paths.ts";
import { launchPreview } from "./preview-server.ts";
import { scratchDir } from "./scratch.ts";

export default async function setup(project: TestProject): Promise<() => Promise<void>> {
  if (!existsSync(join(DIST_DIR, "index.html"))) {
    throw new Error("app/dist is missing: run `npm --prefix app run build` (scripts/build does it)");
  }
  if (!existsSync(CHROMIUM)) {
    throw new Error(`${CHROMIUM} is missing: run scripts/setup (installs Debian's chromium)`);
  }
  const previewDataLink = join(scratchDir("preview"), "data");
  const server = await chromium.launchServer({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
  try {
    const preview = await launchPreview({ dataDir: previewDataLink });
    project.provide("sharedServers", { chromiumEndpoint: server.wsEndpoint(), previewUrl: preview.url, previewDataLink });
    return async () => {
      await preview.stop();
      await server.close();
    };
  } catch (err) {
    await server.close();
    throw err;
  }
}
