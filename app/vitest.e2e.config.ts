import { defineConfig } from "vitest/config";
import { LongestFirstSequencer } from "./e2e/harness/sequencer.ts";
import { browserWorkers } from "./e2e/harness/workers.ts";

// Browser tests: Debian's Chromium headless shell against `vite preview` and
// the stand-in sidecar. Files run on a few workers at once (see workers.ts),
// each worker a fork that keeps its modules between files (not isolated):
// playwright-core then loads once per worker, not once per file. Chromium and
// one preview server per worker are started once, in the global set-up; each
// file still has its own sidecar, data directory and browser context.
const workers = browserWorkers();

export default defineConfig({
  test: {
    environment: "node",
    include: ["e2e/**/*.e2e.test.ts"],
    pool: "forks",
    fileParallelism: workers > 1,
    maxWorkers: workers,
    isolate: false,
    // Two files at once on a loaded machine stretch a long test past a minute
    // (a consent page, a restart, a countdown); a hang still fails, later.
    testTimeout: 120_000,
    hookTimeout: 120_000,
    teardownTimeout: 30_000,
    globalSetup: ["e2e/harness/global-setup.ts"],
    sequence: { sequencer: LongestFirstSequencer },
  },
});
