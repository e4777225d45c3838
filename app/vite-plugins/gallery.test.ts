// @vitest-environment node
import type { ResolvedConfig, ViteDevServer } from "vite";
import { expect, test } from "vitest";
import { galleryOnlyInGalleryMode, isGalleryPath } from "./gallery.ts";

type Middleware = (req: { url: string }, res: { statusCode: number; end(): void }, next: () => void) => void;

// The middleware the plugin adds to a dev server in the given mode, if any.
function middlewareIn(mode: string): Middleware | undefined {
  // The two hooks are plain functions here; Vite's types expect its own plugin context.
  const plugin = galleryOnlyInGalleryMode() as unknown as {
    configResolved(c: ResolvedConfig): void;
    configureServer(s: ViteDevServer): void;
  };
  plugin.configResolved({ mode } as ResolvedConfig);
  let added: Middleware | undefined;
  plugin.configureServer({ middlewares: { use: (m: Middleware) => (added = m) } } as unknown as ViteDevServer);
  return added;
}

test.each([
  ["/gallery.html", true],
  ["/gallery.html?theme=light", true],
  ["/src/gallery/main.tsx", true],
  ["/", false],
  ["/src/main.tsx", false],
  ["/src/core/gallery.ts", false],
])("%s is a gallery path: %s", (url, expected) => {
  expect(isGalleryPath(url)).toBe(expected);
});

test("the program's dev server answers 404 for the gallery and passes everything else on", () => {
  const middleware = middlewareIn("development")!;
  const res = { statusCode: 200, ended: false, end() { this.ended = true; } };
  let passed = false;
  middleware({ url: "/gallery.html" }, res, () => (passed = true));
  expect([res.statusCode, res.ended, passed]).toEqual([404, true, false]);
  middleware({ url: "/index.html" }, res, () => (passed = true));
  expect(passed).toBe(true);
});

test("the gallery's own server serves it", () => {
  expect(middlewareIn("gallery")).toBeUndefined();
});
