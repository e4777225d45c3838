// Fails the browser-test run at once, with the fix, when its inputs are missing.
import { existsSync } from "node:fs";
import { join } from "node:path";
import { CHROMIUM, DIST_DIR } from "./paths.ts";

export default function setup(): void {
  if (!existsSync(join(DIST_DIR, "index.html"))) {
    throw new Error("app/dist is missing: run `npm --prefix app run build` (scripts/build does it)");
  }
  if (!existsSync(CHROMIUM)) {
    throw new Error(`${CHROMIUM} is missing: run scripts/setup (installs Debian's chromium)`);
  }
}
