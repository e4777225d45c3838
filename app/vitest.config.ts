import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { configDefaults, defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// Unit tests in two kinds of project. Components (*.test.tsx) run in jsdom, and
// so does a *.test.ts whose first line is `// @vitest-environment jsdom`; their
// files share one jsdom window and the packages (React, jsdom) per worker, and
// src/componentTestSetup.ts gives each file fresh app modules (screens, stores
// and the fake shell keep state in modules), its own module stand-ins and a
// clean page afterwards. Every other *.test.ts is pure logic: it runs in node,
// and its files share one module cache per worker, which saves loading the
// same modules again for every file. A logic test that changes module state
// (or mocks a module) puts everything back after each test, or it asks for
// jsdom. Browser tests have their own config.

const root = import.meta.dirname;
const jsdomPragma = /^\/\/ @vitest-environment jsdom\b/;

function testFiles(dir: string): string[] {
  return readdirSync(join(root, dir), { withFileTypes: true }).flatMap((entry) => {
    const path = `${dir}/${entry.name}`;
    if (entry.isDirectory()) return entry.name === "node_modules" ? [] : testFiles(path);
    return entry.name.endsWith(".test.ts") ? [path] : [];
  });
}

const logicFiles = ["src", "vite-plugins"].flatMap(testFiles);
const domLogicFiles = logicFiles.filter((file) => jsdomPragma.test(readFileSync(join(root, file), "utf8")));
// A file that replaces modules (vi.mock) needs its own module registry: in a
// shared one, a module another file loaded first stays the real one.
const mockingFiles = logicFiles.filter(
  (file) => !domLogicFiles.includes(file) && /\bvi\.mock\(/.test(readFileSync(join(root, file), "utf8")),
);

// Component files that still need a worker of their own. WindowControls: with
// a dialog open, whether the page behind is marked inert depends on Headless
// UI's own record of open dialogs, which lives in the package (loaded once per
// worker) and was seen out of step after other files' dialogs.
const isolatedComponentFiles = ["src/core/WindowControls.test.tsx"];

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
          include: ["src/**/*.test.tsx", ...domLogicFiles],
          exclude: [...configDefaults.exclude, ...isolatedComponentFiles],
          environment: "jsdom",
          isolate: false,
          setupFiles: ["src/componentTestSetup.ts"],
        },
      },
      {
        extends: true,
        test: {
          name: "components, isolated",
          include: isolatedComponentFiles,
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
