import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// Unit tests in two projects: components (*.test.tsx) in jsdom, everything
// else (*.test.ts) in node, which starts far faster. A .test.ts that needs the
// DOM says so on its first line: `// @vitest-environment jsdom`.
// Browser tests have their own config.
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
        test: { name: "components", include: ["src/**/*.test.tsx"], environment: "jsdom" },
      },
      {
        extends: true,
        test: {
          name: "logic",
          include: ["src/**/*.test.ts", "vite-plugins/**/*.test.ts"],
          environment: "node",
        },
      },
    ],
  },
});
