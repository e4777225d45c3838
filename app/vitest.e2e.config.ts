import { defineConfig } from "vitest/config";

// Browser tests: Debian's chromium against `vite preview` and the stand-in
// sidecar. One file at a time, since each starts real processes, all in one
// fork (not isolated): playwright-core then loads once, not once per file.
// Chromium and the preview server are started once, in the global set-up;
// each file still has its own sidecar, data directory and browser context.
export default defineConfig({
  test: {
    environment: "node",
    include: ["e2e/**/*.e2e.test.ts"],
    pool: "forks",
    fileParallelism: false,
    maxWorkers: 1,
    isolate: false,
    testTimeout: 60_000,
    hookTimeout: 60_000,
    teardownTimeout: 30_000,
    globalSetup: ["e2e/harness/global-setup.ts"],
  },
});
