// Settings in Chromium against the stand-in sidecar with its demo data: the
// ways in and out, a page switched from outside, and settings that act on the
// mailbox at once (colour scheme, a rebound key) or in the engine (marking
// archived mail read).
import { afterAll, beforeAll, expect, test } from "vitest";
import type { Page } from "playwright-core";
import {
  launchChromium,
  pageRpc,
  sidecarBuilt,
  sidecarExecutable,
  startPreview,
  startSidecar,
  type Browser,
  type Preview,
  type Sidecar,
} from "./harness/index.ts";

const built = sidecarBuilt();
if (!built) console.warn(`skipping the settings tests: ${sidecarExecutable()} is not built`);

let sidecar: Sidecar;
let preview: Preview;
let browser: Browser;
let page: Page;

const arrivals = () => page.getByRole("listbox", { name: "Arrivals" });
const settingsHeading = (id: string) => page.locator(`#settings-${id}`);
const selectedTab = () => page.getByRole("navigation", { name: "Settings sections" }).getByRole("tab", { selected: true });
const pageErrors = () => browser.errors.filter((e) => e.startsWith("pageerror"));

async function loadMailbox() {
  await page.goto(`${preview.url}/`);
  await arrivals().getByRole("option").first().waitFor({ timeout: 30_000 });
}

async function closeSettings() {
  await page.keyboard.press("Escape");
  await page.getByRole("navigation", { name: "Settings sections" }).waitFor({ state: "detached" });
}

const rpc = <T>(method: string, params: Record<string, unknown> = {}) => pageRpc<T>(page, method, params);

beforeAll(async () => {
  if (!built) return;
  sidecar = await startSidecar();
  preview = await startPreview({ dataDir: sidecar.dataDir });
  browser = await launchChromium();
  page = browser.page;
  await page.setViewportSize({ width: 1280, height: 800 });
  // What's new would open over the screen on a fresh profile.
  await page.addInitScript(() => localStorage.setItem("quillpost.seenVersion", "9999.0.0"));
  await loadMailbox();
});

afterAll(async () => {
  await browser?.close();
  await preview?.stop();
  await sidecar?.stop();
});

test.skipIf(!built)("Ctrl+, and the rail's Settings button open and close Settings", async () => {
  await page.keyboard.press("Control+Comma");
  await settingsHeading("general").waitFor({ timeout: 20_000 });
  await expect.poll(() => selectedTab().textContent()).toBe("General");
  await page.keyboard.press("Control+Comma");
  await settingsHeading("general").waitFor({ state: "detached" });

  await page.getByRole("navigation", { name: "Folders" }).getByRole("button", { name: /^Settings/ }).click();
  await settingsHeading("general").waitFor();
  await page.getByRole("button", { name: "Close settings" }).click();
  await settingsHeading("general").waitFor({ state: "detached" });
  expect(pageErrors()).toEqual([]);
});

test.skipIf(!built)("the week's Settings button puts Settings in the week's place; closing them brings the week back", async () => {
  const week = page.getByTestId("week-page");
  await arrivals().focus();
  await page.keyboard.press("2");
  await week.getByRole("button", { name: "Settings" }).first().click({ timeout: 30_000 });
  await settingsHeading("general").waitFor({ timeout: 20_000 });
  await week.waitFor({ state: "detached" });
  await closeSettings();
  await week.getByRole("button", { name: "Settings" }).first().waitFor({ timeout: 30_000 });
  // The week's own Escape goes back to the mail.
  await page.keyboard.press("Escape");
  await week.waitFor({ state: "detached" });
  await arrivals().waitFor();
  expect(pageErrors()).toEqual([]);
});

test.skipIf(!built)('"quillpost:show" with "settings/ai" switches an open page', async () => {
  await page.keyboard.press("Control+Comma");
  await page.getByRole("tab", { name: "Privacy" }).click();
  await settingsHeading("privacy").waitFor();
  await page.evaluate(() => window.dispatchEvent(new CustomEvent("quillpost:show", { detail: "settings/ai" })));
  await settingsHeading("ai").waitFor();
  expect(await selectedTab().textContent()).toBe("AI");
  await closeSettings();
});

test.skipIf(!built)("a colour scheme recolours the rail at once", async () => {
  const railColour = () =>
    page.getByRole("navigation", { name: "Folders" }).evaluate((nav) => getComputedStyle(nav).backgroundColor);
  const before = await railColour();
  await page.keyboard.press("Control+Comma");
  await page.getByRole("tab", { name: "Appearance" }).click();
  await page.getByRole("radio", { name: "Sage" }).click();
  await expect.poll(() => page.evaluate(() => document.documentElement.dataset.scheme)).toBe("sage");
  expect(await railColour()).not.toBe(before);
  // Settings' own rail follows too.
  const settingsRail = await page
    .getByRole("navigation", { name: "Settings sections" })
    .evaluate((nav) => getComputedStyle(nav.closest(".rail")!).backgroundColor);
  expect(settingsRail).toBe(await railColour());
  await page.getByRole("radio", { name: "Stone" }).click();
  await expect.poll(railColour).toBe(before);
  await closeSettings();
});

test.skipIf(!built)("a rebound key works in the mailbox at once", async () => {
  await page.keyboard.press("Control+Comma");
  await page.getByRole("tab", { name: "Shortcuts" }).click();
  const next = page.getByRole("button", { name: "Change the keys for Next message" });
  await next.click();
  await expect.poll(() => next.textContent()).toBe("Press keys…");
  await page.keyboard.press("x");
  await expect.poll(() => next.textContent()).toBe("X");
  await closeSettings();

  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  const selected = () =>
    page.locator('[role="listbox"] [role="option"][aria-selected="true"]').first().getAttribute("data-thread-id");
  const first = await arrivals().getByRole("option").first().getAttribute("data-thread-id");
  await page.keyboard.press("x");
  await expect.poll(selected).toBe(first);

  // Back to the default keys for the tests after this one.
  await page.keyboard.press("Control+Comma");
  await page.getByRole("tab", { name: "Shortcuts" }).click();
  await page.getByRole("button", { name: "Restore defaults" }).click();
  await closeSettings();
});

test.skipIf(!built)("with mark as read when archived on, an archived thread stays read after a reload", async () => {
  await page.keyboard.press("Escape");
  await page.keyboard.press("Control+Comma");
  const toggle = page.getByRole("switch", { name: "Mark as read when archived" });
  await toggle.waitFor();
  if ((await toggle.getAttribute("aria-checked")) !== "true") await toggle.click();
  await expect.poll(() => toggle.getAttribute("aria-checked")).toBe("true");
  await closeSettings();

  const unread = new Set((await rpc<{ id: string }[]>("search", { q: "is:unread" })).map((t) => t.id));
  const ids = await arrivals()
    .getByRole("option")
    .evaluateAll((rows) => rows.map((r) => r.getAttribute("data-thread-id")));
  const id = ids.find((i) => i !== null && unread.has(i));
  expect(id, "an unread thread in Arrivals").toBeTruthy();
  // Archived from the row's own button: the thread is never opened, which would mark it read.
  const row = arrivals().locator(`[data-thread-id="${id}"]`);
  // From outside the list, so the row hears the pointer arrive.
  await page.mouse.move(0, 0);
  await row.hover();
  await row.getByRole("button", { name: /^Archive/ }).click();
  await row.waitFor({ state: "detached" });

  await loadMailbox();
  expect(await arrivals().locator(`[data-thread-id="${id}"]`).count()).toBe(0);
  const stillUnread = (await rpc<{ id: string }[]>("search", { q: "is:unread" })).map((t) => t.id);
  expect(stillUnread).not.toContain(id);
  expect(pageErrors()).toEqual([]);
});
