// The mailbox screen's layout and sidebar in Chromium against the stand-in
// sidecar with its demo data: screenshots of the whole screen in both themes
// and two window sizes, renaming and deleting a folder, and the section order
// surviving a restart.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, expect, test } from "vitest";
import type { Locator, Page } from "playwright-core";
import {
  APP_DIR,
  launchChromium,
  sidecarBuilt,
  sidecarExecutable,
  startPreview,
  startSidecar,
  type Browser,
  type Preview,
  type Sidecar,
} from "./harness/index.ts";

const built = sidecarBuilt();
if (!built) console.warn(`skipping the layout tests: ${sidecarExecutable()} is not built`);

const shots = join(APP_DIR, "test-results");

let sidecar: Sidecar;
let preview: Preview;
let browser: Browser;
let page: Page;

// Loads the page and waits for the first rows, with the start screen gone.
async function open(theme: "light" | "dark" = "light"): Promise<void> {
  await page.evaluate((t) => localStorage.setItem("quillpost.theme", t), theme).catch(() => {});
  await page.goto(`${preview.url}/`);
  await page.evaluate((t) => localStorage.setItem("quillpost.theme", t), theme);
  await page.reload();
  await page.getByRole("listbox", { name: "Arrivals" }).getByRole("option").first().waitFor({ timeout: 20_000 });
  await page.locator("[data-phase]").waitFor({ state: "detached", timeout: 20_000 });
}

beforeAll(async () => {
  if (!built) return;
  mkdirSync(shots, { recursive: true });
  sidecar = await startSidecar();
  preview = await startPreview({ dataDir: sidecar.dataDir });
  browser = await launchChromium();
  page = browser.page;
});

afterAll(async () => {
  await browser?.close();
  await preview?.stop();
  await sidecar?.stop();
});

const rail = () => page.getByRole("navigation", { name: "Folders" });
const pageErrors = () => browser.errors.filter((e) => e.startsWith("pageerror"));
const sectionKeys = () =>
  rail()
    .locator("[data-section]")
    .evaluateAll((els) => els.map((e) => e.getAttribute("data-section")));

test.skipIf(!built)("the whole screen with the demo data, light and dark, wide and smaller", async () => {
  for (const [width, height] of [
    [1280, 800],
    [900, 700],
  ] as const) {
    await page.setViewportSize({ width, height });
    for (const theme of ["light", "dark"] as const) {
      await open(theme);
      expect(await page.evaluate(() => document.documentElement.dataset.theme)).toBe(theme);
      await expect.poll(() => rail().getByRole("button", { name: /^Arrivals/ }).textContent()).toMatch(/\d/);
      await page.screenshot({ path: join(shots, `layout-${theme}-${width}x${height}.png`) });
    }
  }
  // A thread with an invitation opens the reader beside the list and the day drawer beside it.
  await page.setViewportSize({ width: 1280, height: 800 });
  await open("light");
  await page.getByRole("option").filter({ hasText: "Invitation: Quarterly planning" }).click();
  await page.getByRole("complementary", { name: "My day" }).waitFor();
  await page.getByRole("region", { name: "Reader pane" }).getByText("Quarterly planning").first().waitFor();
  await page.screenshot({ path: join(shots, "layout-light-1280x800-reading.png") });
  await page.keyboard.press("Escape");
  expect(pageErrors()).toEqual([]);
});

async function folderMenu(name: string): Promise<Locator> {
  await rail().getByRole("button", { name, exact: true }).click({ button: "right" });
  return page.getByRole("menu");
}

test.skipIf(!built)("renaming and deleting a folder reach the sidecar and outlast a reload", async () => {
  await page.setViewportSize({ width: 1280, height: 800 });
  await open();
  // "Travel/Lisbon" of the Gmail account shows as "Lisbon" under "Travel".
  await (await folderMenu("Lisbon")).getByRole("menuitem", { name: "Rename" }).click();
  const field = rail().getByRole("textbox", { name: "Folder name" });
  await expect.poll(() => field.inputValue()).toBe("Lisbon");
  await field.fill("Porto");
  await field.press("Enter");
  await rail().getByRole("button", { name: "Porto", exact: true }).waitFor();
  await open();
  await rail().getByRole("button", { name: "Porto", exact: true }).waitFor();
  expect(await rail().getByRole("button", { name: "Lisbon", exact: true }).count()).toBe(0);

  // Open it, then delete it: Arrivals shows at once.
  await rail().getByRole("button", { name: "Porto", exact: true }).click();
  await page.getByRole("listbox", { name: "Porto" }).waitFor({ state: "attached" });
  await (await folderMenu("Porto")).getByRole("menuitem", { name: "Delete" }).click();
  const dialog = page.getByRole("dialog");
  await dialog.getByText('Delete "Porto"?').waitFor();
  await dialog.getByRole("button", { name: "Delete" }).click();
  await page.getByRole("listbox", { name: "Arrivals" }).waitFor();
  await expect.poll(() => rail().getByRole("button", { name: "Porto", exact: true }).count()).toBe(0);
  await open();
  expect(await rail().getByRole("button", { name: "Porto", exact: true }).count()).toBe(0);
  await rail().getByRole("button", { name: "Travel", exact: true }).first().waitFor();
  expect(pageErrors()).toEqual([]);
});

test.skipIf(!built)("a section moved by dragging keeps its place after a restart", async () => {
  await page.setViewportSize({ width: 1280, height: 800 });
  await open();
  const before = await sectionKeys();
  expect(before).toEqual(["mail", "views", "account:1", "account:2", "account:3", "account:4"]);
  // The Gmail account's header dropped on the upper half of Mail goes before it.
  const target = rail().locator('[data-section="mail"]');
  await rail()
    .locator('[data-section="account:1"] [title="Drag to move this section"]')
    .dragTo(target, { targetPosition: { x: 40, y: 6 } });
  const moved = ["account:1", "mail", "views", "account:2", "account:3", "account:4"];
  await expect.poll(sectionKeys).toEqual(moved);

  // The program restarts: a new sidecar on the same data, a fresh page.
  await sidecar.stop();
  const { dataDir } = sidecar;
  sidecar = await startSidecar({ dataDir });
  await open();
  expect(await sectionKeys()).toEqual(moved);
  expect(pageErrors()).toEqual([]);
});
