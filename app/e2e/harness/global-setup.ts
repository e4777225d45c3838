// Fails the browser-test run at once, with the fix, when its inputs are
// missing; then starts what the test files share: Chromium as a browser
// server, and one `vite preview` of app/dist for each worker (see shared.ts).
import { existsSync } from "node:fs";
import { join } from "node:path";
import { chromium } from "playwright-core";
import type { TestProject } from "vitest/node";
import { CHROMIUM, CHROMIUM_ARGS, DIST_DIR } from "./paths.ts";
import { launchPreview, type Preview } from "./preview-server.ts";
import { scratchDir } from "./scratch.ts";
import { browserWorkers } from "./workers.ts";

export default async function setup(project: TestProject): Promise<() => Promise<void>> {
  if (!existsSync(join(DIST_DIR, "index.html"))) {
    throw new Error("app/dist is missing: run `npm --prefix app run build` (scripts/build does it)");
  }
  if (!existsSync(CHROMIUM)) {
    throw new Error(`${CHROMIUM} is missing: run scripts/setup (installs Debian's chromium-headless-shell)`);
  }
  const server = await chromium.launchServer({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
  const started: Preview[] = [];
  try {
    const previews = await Promise.all(
      Array.from({ length: Number(project.config.maxWorkers) || browserWorkers() }, async () => {
        const dataLink = join(scratchDir("preview"), "data");
        // Vite refuses a second preview of one project unless told that
        // it is meant.
        const preview = await launchPreview({ dataDir: dataLink, args: ["--bypass-lock"] });
        started.push(preview);
        return { url: preview.url, dataLink };
      }),
    );
    project.provide("sharedServers", { chromiumEndpoint: server.wsEndpoint(), previews });
    return async () => {
      await Promise.all(started.map((preview) => preview.stop()));
      await server.close();
    };
  } catch (err) {
    await Promise.all(started.map((preview) => preview.stop()));
    await server.close();
    throw err;
  }
}
