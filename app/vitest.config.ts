import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { configDefaults, defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// Unit tests in four projects. Components (*.test.tsx) run in jsdom, and so does
// a *.test.ts whose first line is `// @vitest-environment jsdom`; each of these
// files gets fresh modules and a fresh window (a vm context of its own), since
// screens, stores and the fake shell keep state in modules. Every other *.test.ts is pure logic: it runs in node, and its
// files share one module cache per worker, which saves loading the same modules
// again for every file. A logic test that changes module state (or mocks a
// module) puts everything back after each test, or it asks for jsdom, which
// isolates it. Browser tests have their own config.

const root = import.meta.dirname;
const jsdomPragma = /^\/\/ @vitest-environment jsdom\b/;

function testFiles(dir: string, suffix: string): string[] {
  return readdirSync(join(root, dir), { withFileTypes: true }).flatMap((entry) => {
    const path = `${dir}/${entry.name}`;
    if (entry.isDirectory()) return entry.name === "node_modules" ? [] : testFiles(path, suffix);
    return entry.name.endsWith(suffix) ? [path] : [];
  });
}
const source = (file: string) => readFileSync(join(root, file), "utf8");

const logicFiles = ["src", "vite-plugins"].flatMap((dir) => testFiles(dir, ".test.ts"));
const domLogicFiles = logicFiles.filter((file) => jsdomPragma.test(source(file)));
const domFiles = [...testFiles("src", ".test.tsx"), ...domLogicFiles];
// In a vm context the jsdom window is the global itself, so its unforgeable
// properties (location) cannot be replaced; a file that replaces one runs in
// a fork of its own, where the window's properties are copies on node's global.
const windowReplacingFiles = domFiles.filter((file) => /defineProperty\(window, "location"/.test(source(file)));
// A file that replaces modules (vi.mock) needs its own module registry: in a
// shared one, a module another file loaded first stays the real one.
const mockingFiles = logicFiles.filter(
  (file) => !domLogicFiles.includes(file) && /\bvi\.mock\(/.test(source(file)),
);

export default defineConfig({
  plugins: [react()],
  test: {
    restoreMocks: true,
    // Screen tests mount whole screens with lazily loaded parts; on a loaded
    // machine that takes seconds. A hang still fails, only later.
    testTimeout: 30_000,
    projects: [
      {
        extends: true,
        test: {
          name: "components",
          include: domFiles.filter((file) => !windowReplacingFiles.includes(file)),
          environment: "jsdom",
          // Loading jsdom costs a worker about two seconds of processor time,
          // more than most component files take to run. A vm pool loads it
          // once per worker and still gives each file a fresh window and fresh
          // modules; a fork per file loaded it again for every file.
          pool: "vmForks",
        },
      },
      {
        extends: true,
        test: {
          name: "components in a fork",
          include: windowReplacingFiles,
          environment: "jsdom",
        },
      },
      {
        extends: true,
        test: {
          name: "logic",
          include: ["src/**/*.test.ts", "vite-plugins/**/*.test.ts"],
          exclude: [...configDefaults.exclude, ...domLogicFiles, ...mockingFiles],
          environment: "node",
          isolate: false,
        },
      },
      {
        extends: true,
        test: {
          name: "logic with mocks",
          include: mockingFiles,
          environment: "node",
        },
      },
    ],
  },
});
