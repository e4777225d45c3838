// The built UI, served by `vite preview`, loads in chromium and shows its start page.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, expect, test } from "vitest";
import { DIST_DIR, launchChromium, startPreview, type Browser, type Preview } from "./harness/index.ts";

let preview: Preview;
let browser: Browser;

beforeAll(async () => {
  preview = await startPreview();
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  await preview?.stop();
});

test("the start page renders from the hashed entry module", async () => {
  const { page } = browser;
  await page.goto(`${preview.url}/`);
  // No sidecar runs here, so the page stays on its start card.
  await expect.poll(() => page.getByRole("status").textContent()).toBe("Starting Quillpost…");
  await expect.poll(() => page.evaluate(() => document.documentElement.dataset.booted)).toBe("1");
  expect(await page.title()).toBe("Quillpost");
  // The only failure allowed is the handshake route's 503: there is no sidecar.
  expect(browser.errors.filter((e) => !e.includes("/__handshake"))).toEqual([]);
});

test("the entry page carries no inline script or style", () => {
  const html = readFileSync(join(DIST_DIR, "index.html"), "utf8");
  const scripts = [...html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/gi)];
  expect(scripts).toHaveLength(1);
  expect(scripts[0]![1]).toMatch(/type="module"/);
  expect(scripts[0]![1]).toMatch(/\scrossorigin[\s>]/);
  expect(scripts[0]![1]).toMatch(/src="\/assets\/index-[A-Za-z0-9_-]{8}\.js"/);
  expect(scripts[0]![2]).toBe("");
  expect(html).not.toMatch(/<style\b/i);
  expect(html).not.toMatch(/\sstyle=/i);
  expect(html).toMatch(/<link rel="stylesheet" crossorigin href="\/assets\/index-[A-Za-z0-9_-]{8}\.css">/);
  expect(html).toMatch(/<body>\s*<div id="root"><\/div>\s*<\/body>/);
});

test("without a data directory the handshake route answers 503", async () => {
  const { page } = browser;
  await page.goto(`${preview.url}/`);
  const status = await page.evaluate(async () => (await fetch("/__handshake", { cache: "no-store" })).status);
  expect(status).toBe(503);
});

test("an unknown path still gets the start page", async () => {
  const { page } = browser;
  await page.goto(`${preview.url}/some/deep/link?reminder=x`);
  await expect.poll(() => page.getByRole("status").textContent()).toBe("Starting Quillpost…");
});
