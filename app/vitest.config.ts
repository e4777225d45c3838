import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// Unit tests: components and modules in jsdom (tooling tests opt into node
// with a `@vitest-environment node` comment). Browser tests have their own config.
export default defineConfig({
  plugins: [react()],
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}", "vite-plugins/**/*.test.ts"],
    restoreMocks: true,
    // Screen tests mount whole screens with lazily loaded parts; on a loaded
    // machine that takes seconds. A hang still fails, only later.
    testTimeout: 30_000,
  },
});
