// The usual start of a browser test file: a stand-in with the demo data, the
// built page behind the worker's preview server, and a page that has shown the
// inbox's first rows (reduced motion, so the start screen steps aside at once).
import type { Page } from "playwright-core";
import { launchChromium, type Browser } from "./browser.ts";
import { startPreview, type Preview } from "./preview.ts";
import { startSidecar, type Sidecar } from "./sidecar.ts";

export interface MailboxRun {
  sidecar: Sidecar;
  preview: Preview;
  browser: Browser;
  page: Page;
}

export async function openMailbox(viewport = { width: 1280, height: 800 }): Promise<MailboxRun> {
  const sidecar = await startSidecar();
  const preview = await startPreview({ dataDir: sidecar.dataDir });
  const browser = await launchChromium();
  const page = browser.page;
  await page.setViewportSize(viewport);
  await page.goto(`${preview.url}/`);
  await page.getByRole("listbox", { name: "Arrivals" }).getByRole("option").first().waitFor({ timeout: 30_000 });
  return { sidecar, preview, browser, page };
}
