// The widget gallery: every shared widget on one page, in both themes, for
// development and the browser tests' screenshots. Never part of app/dist.
//   npx vite --config vite.gallery.config.ts          → http://127.0.0.1:5274/gallery.html
//   npx vite build --config vite.gallery.config.ts    → app/dist-gallery
import { defineConfig, mergeConfig } from "vite";
import base from "./vite.config.ts";
import { galleryMode } from "./vite-plugins/gallery.ts";

export default mergeConfig(
  base,
  defineConfig({
    mode: galleryMode,
    build: {
      outDir: "dist-gallery",
      rolldownOptions: { input: { gallery: "gallery.html" } },
    },
    server: { port: 5274 },
  }),
);
