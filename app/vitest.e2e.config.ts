import { defineConfig } from "vitest/config";

// Browser tests: Debian's chromium against `vite preview` and the stand-in
// sidecar. One file at a time in one fork, since each starts real processes.
export default defineConfig({
  test: {
    environment: "node",
    include: ["e2e/**/*.e2e.test.ts"],
    pool: "forks",
    fileParallelism: false,
    maxWorkers: 1,
    testTimeout: 60_000,
    hookTimeout: 60_000,
    teardownTimeout: 30_000,
    globalSetup: ["e2e/harness/global-setup.ts"],
  },
});
