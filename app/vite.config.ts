import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { handshakePlugin } from "./vite-plugins/handshake.ts";
import { galleryOnlyInGalleryMode } from "./vite-plugins/gallery.ts";

export default defineConfig({
  base: "/",
  plugins: [react(), tailwindcss(), handshakePlugin(), galleryOnlyInGalleryMode()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsDir: "assets",
    // The polyfill would add code the page's script hashes do not need; the
    // web views we target support module preloading natively.
    modulePreload: { polyfill: false },
    // Every asset stays a file of its own: the page policy forbids inline data
    // for scripts, and the asset table keys files by path.
    assetsInlineLimit: 0,
  },
  server: { host: "127.0.0.1", port: 5273, strictPort: true },
  preview: { host: "127.0.0.1" },
});
