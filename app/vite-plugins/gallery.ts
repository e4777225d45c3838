// The widget gallery is a page of dev builds only: the gallery config
// (vite.gallery.config.ts, mode "gallery") serves and builds it; the program's
// own dev server answers 404 for it, and its build never includes it.
import type { Plugin } from "vite";

export const galleryMode = "gallery";

export function isGalleryPath(url: string): boolean {
  const path = url.split("?")[0] ?? "";
  return path === "/gallery.html" || path.startsWith("/src/gallery/");
}

export function galleryOnlyInGalleryMode(): Plugin {
  let enabled = false;
  return {
    name: "quillpost:gallery-only",
    configResolved(config) {
      enabled = config.mode === galleryMode;
    },
    configureServer(server) {
      if (enabled) return;
      server.middlewares.use((req, res, next) => {
        if (!isGalleryPath(req.url ?? "")) return next();
        res.statusCode = 404;
        res.end();
      });
    },
  };
}
