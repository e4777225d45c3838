// The week page in Chromium against the stand-in: opened with "2" from the
// mail, an event dragged to another day and time, resized, and Undo; the
// search, a calendar hidden from the side bar, and the day panel's wheel step.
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
if (!built) console.warn(`skipping the week page tests: ${sidecarExecutable()} is not built`);

let sidecar: Sidecar;
let preview: Preview;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];

interface Event {
  accountId: number;
  id: string;
  title: string;
  start: string;
  end: string;
}
interface Account {
  accountId: number;
  provider: string;
  state: string;
}

const week = () => page.getByTestId("week-page");
const columns = () => week().getByTestId("week-columns");
const block = (title: string) => columns().locator("[data-block]").filter({ hasText: title });

// Local midnight of this week's Monday, as the page counts it.
const monday = () =>
  page.evaluate(() => {
    const d = new Date();
    d.setHours(0, 0, 0, 0);
    d.setDate(d.getDate() - ((d.getDay() + 6) % 7));
    return d.getTime();
  });

async function eventsOfWeek(): Promise<{ events: Event[]; accounts: Account[] }> {
  const from = new Date(await monday()).toISOString();
  return pageRpc(page, "calendar.events", { from, days: 7 });
}

beforeAll(async () => {
  if (!built) return;
  sidecar = await startSidecar();
  preview = await startPreview({ dataDir: sidecar.dataDir });
  browser = await launchChromium();
  page = browser.page;
  page.on("pageerror", (e) => pageErrors.push(e.message));
  await page.setViewportSize({ width: 1400, height: 900 });
  await page.goto(`${preview.url}/`);
  await page.getByRole("main", { name: "Mailbox" }).waitFor({ timeout: 30_000 });
  // The start screen lies over everything until it has stepped aside.
  await page.locator("[data-phase]").waitFor({ state: "detached", timeout: 30_000 });
}, 120_000);

afterAll(async () => {
  await browser?.close();
  await preview?.stop();
  await sidecar?.stop();
});

test.skipIf(!built)("\"2\" opens the week; an event dragged to another day and time, resized, and put back with Undo", async () => {
  const { accounts } = await eventsOfWeek();
  const gmail = accounts.find((a) => a.provider === "gmail" && a.state === "ready")!;
  expect(gmail).toBeTruthy();
  // Tuesday 10:00 to 11:00 of this week.
  const start = (await monday()) + 86_400_000 + 10 * 3_600_000;
  await pageRpc(page, "calendar.create", {
    accountId: gmail.accountId,
    title: "Kiln check",
    people: [],
    start: new Date(start).toISOString(),
    end: new Date(start + 3_600_000).toISOString(),
    timeZone: await page.evaluate(() => Intl.DateTimeFormat().resolvedOptions().timeZone),
  });

  await page.locator("body").click({ position: { x: 5, y: 890 } });
  await page.keyboard.press("2");
  await block("Kiln check").waitFor({ timeout: 30_000 });

  const box = (await block("Kiln check").boundingBox())!;
  const columnWidth = (await columns().boundingBox())!.width / 7;
  const x = box.x + box.width / 2;
  const y = box.y + 10;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + columnWidth / 2, y + 20, { steps: 4 });
  await page.mouse.move(x + columnWidth, y + 44, { steps: 4 });
  await page.mouse.up();
  await page.getByRole("status").filter({ hasText: "Moved to" }).waitFor({ timeout: 10_000 });
  const moved = async () => (await eventsOfWeek()).events.find((e) => e.title === "Kiln check")!;
  await expect.poll(async () => Date.parse((await moved()).start), { timeout: 20_000, interval: 300 }).toBe(start + 86_400_000 + 3_600_000);

  // Half an hour longer from the bottom edge.
  const handle = block("Kiln check").locator("[data-resize-handle]");
  const edge = (await handle.boundingBox())!;
  await page.mouse.move(edge.x + edge.width / 2, edge.y + edge.height / 2);
  await page.mouse.down();
  await page.mouse.move(edge.x + edge.width / 2, edge.y + 12, { steps: 3 });
  await page.mouse.move(edge.x + edge.width / 2, edge.y + edge.height / 2 + 22, { steps: 3 });
  await page.mouse.up();
  await page.getByRole("status").filter({ hasText: "Now ends at" }).waitFor({ timeout: 10_000 });
  await expect.poll(async () => Date.parse((await moved()).end), { timeout: 20_000, interval: 300 }).toBe(start + 86_400_000 + 2.5 * 3_600_000);

  await page.getByRole("status").getByRole("button", { name: "Undo" }).click();
  await expect.poll(async () => Date.parse((await moved()).end), { timeout: 20_000, interval: 300 }).toBe(start + 86_400_000 + 2 * 3_600_000);

  await page.keyboard.press("2");
  await week().waitFor({ state: "detached", timeout: 10_000 });
  expect(pageErrors).toEqual([]);
});

async function createOnGmail(title: string, start: number): Promise<void> {
  const { accounts } = await eventsOfWeek();
  const gmail = accounts.find((a) => a.provider === "gmail" && a.state === "ready")!;
  await pageRpc(page, "calendar.create", {
    accountId: gmail.accountId,
    title,
    people: [],
    start: new Date(start).toISOString(),
    end: new Date(start + 3_600_000).toISOString(),
    timeZone: await page.evaluate(() => Intl.DateTimeFormat().resolvedOptions().timeZone),
  });
}

test.skipIf(!built)("the search finds an event three weeks ahead and picking it shows that week with it selected", async () => {
  // Wednesday 14:00 three weeks on.
  const start = (await monday()) + 23 * 86_400_000 + 14 * 3_600_000;
  await createOnGmail("Glaze firing", start);
  await page.locator("body").click({ position: { x: 5, y: 890 } });
  await page.keyboard.press("2");
  await columns().waitFor({ timeout: 30_000 });
  const before = await week().getByTestId("week-range").textContent();

  await page.keyboard.press("/");
  await page.keyboard.type("glaze f");
  const option = week().getByRole("option").filter({ hasText: "Glaze firing" });
  await option.waitFor({ timeout: 20_000 });
  await page.keyboard.press("Enter");
  await block("Glaze firing").waitFor({ timeout: 20_000 });
  expect(await week().getByTestId("week-range").textContent()).not.toBe(before);
  await expect.poll(() => block("Glaze firing").getAttribute("aria-pressed"), { timeout: 10_000 }).toBe("true");

  await page.keyboard.press("Escape");
  await page.keyboard.press("Escape");
  await week().waitFor({ state: "detached", timeout: 10_000 });
  expect(pageErrors).toEqual([]);
});

test.skipIf(!built)("a calendar unticked in the side bar takes its events off the week, and ticked brings them back", async () => {
  const start = (await monday()) + 2 * 86_400_000 + 16 * 3_600_000;
  await createOnGmail("Clay order", start);
  await page.locator("body").click({ position: { x: 5, y: 890 } });
  await page.keyboard.press("2");
  await block("Clay order").waitFor({ timeout: 30_000 });
  const calendar = (await eventsOfWeek()).events.find((e) => e.title === "Clay order") as Event & { calendar: string };
  const box = week().getByRole("checkbox", { name: `Show ${calendar.calendar}` });
  await box.click();
  await block("Clay order").waitFor({ state: "detached", timeout: 10_000 });
  await box.click();
  await block("Clay order").waitFor({ timeout: 10_000 });

  await page.keyboard.press("Escape");
  await week().waitFor({ state: "detached", timeout: 10_000 });
  expect(pageErrors).toEqual([]);
});

test.skipIf(!built)("a horizontal wheel over the day panel steps one day", async () => {
  const panel = page.getByRole("region", { name: "Day" });
  await page.locator("body").click({ position: { x: 5, y: 890 } });
  if (!(await panel.isVisible())) await page.keyboard.press("0");
  await panel.waitFor({ timeout: 20_000 });
  const title = () => panel.locator("header h2").textContent();
  const today = await title();
  const expected = await page.evaluate(() => {
    const d = new Date();
    d.setDate(d.getDate() + 1);
    return d.getDate();
  });
  const grid = (await panel.getByTestId("day-grid").boundingBox())!;
  await page.mouse.move(grid.x + grid.width / 2, grid.y + 200);
  await page.mouse.wheel(120, 0);
  await expect.poll(title, { timeout: 10_000 }).not.toBe(today);
  expect(await title()).toContain(String(expected));
  expect(pageErrors).toEqual([]);
});
