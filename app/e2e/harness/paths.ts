// Where the browser tests find the app, its build and the program's build.
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

export const APP_DIR = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
export const REPO_DIR = resolve(APP_DIR, "..");
export const DIST_DIR = join(APP_DIR, "dist");
// Debian's old headless shell of the same Chromium (package
// chromium-headless-shell): the same Blink and V8 without the browser's own
// window layer, which the tests never see; a whole run takes about a third less
// processor time than with /usr/bin/chromium in its new headless mode.
export const CHROMIUM = "/usr/bin/chromium-headless-shell";
export const CHROMIUM_ARGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

// The CMake build that holds quillpost and quillpost-sidecar: $QP_BUILD_DIR, else build/.
export function buildDir(): string {
  return process.env.QP_BUILD_DIR ? resolve(process.env.QP_BUILD_DIR) : join(REPO_DIR, "build");
}
