// What browser tests use: chromium, the built UI behind `vite preview`, and the stand-in sidecar.
// Chromium is the run's and the preview server its worker's (global-setup.ts); the sidecar and
// everything the browser stores are the file's own.
//
//   const sidecar = await startSidecar({ demo: "empty" });        // waits for its runtime.json
//   const preview = await startPreview({ dataDir: sidecar.dataDir }); // /__handshake now reads this data dir
//   const browser = await launchChromium();
//   await browser.page.goto(`${preview.url}/`);
//   ...
//   await sidecar.kill(); await startSidecar({ dataDir: sidecar.dataDir }); // a crash and a restart
//   await browser.close(); await preview.stop(); await sidecar.stop();
export { launchChromium, type Browser, type BrowserOptions } from "./browser.ts";
export { startPreview, type Preview, type PreviewOptions } from "./preview.ts";
export {
  startSidecar,
  sidecarBuilt,
  sidecarExecutable,
  type Handshake,
  type Sidecar,
  type SidecarOptions,
} from "./sidecar.ts";
export { openMailbox, type MailboxRun } from "./mailbox.ts";
export { allowConsent, type ConsentAnswer } from "./consent.ts";
export { scratchDir, removeScratchDir } from "./scratch.ts";
export { freePort } from "./ports.ts";
export { pageRpc } from "./rpc.ts";
export { buildDir, APP_DIR, REPO_DIR, DIST_DIR, CHROMIUM_ARGS } from "./paths.ts";
