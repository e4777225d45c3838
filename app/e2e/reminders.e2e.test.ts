// Reminder cards and invitation notices in Chromium against the stand-in:
// a due event's card, closed and still closed after a reload; an invitation
// that arrives without mail, shown once 90 s have passed.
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
if (!built) console.warn(`skipping the reminder tests: ${sidecarExecutable()} is not built`);

let sidecar: Sidecar;
let preview: Preview;
let browser: Browser;
let page: Page;

const reminders = () => page.getByRole("region", { name: "Event reminders" });

async function openPage(): Promise<void> {
  await page.goto(`${preview.url}/`);
  await page.getByRole("listbox", { name: "Arrivals" }).getByRole("option").first().waitFor({ timeout: 30_000 });
}

// A timed event of the first ready calendar starting `minutes` from now, reminded 10 minutes before.
async function dueEvent(title: string, minutes: number): Promise<void> {
  const { accounts } = await pageRpc<{ accounts: { accountId: number; state: string }[] }>(page, "calendar.events", { days: 1 });
  const account = accounts.find((a) => a.state === "ready" && a.accountId > 0)!;
  const start = Math.ceil(Date.now() / 60_000 + minutes) * 60_000;
  await pageRpc(page, "calendar.create", {
    accountId: account.accountId,
    title,
    people: [],
    start: new Date(start).toISOString(),
    end: new Date(start + 30 * 60_000).toISOString(),
    timeZone: await page.evaluate(() => Intl.DateTimeFormat().resolvedOptions().timeZone),
    reminders: [10],
  });
}

beforeAll(async () => {
  if (!built) return;
  sidecar = await startSidecar();
  preview = await startPreview({ dataDir: sidecar.dataDir });
  browser = await launchChromium({ eventReminders: true });
  page = browser.page;
  await page.setViewportSize({ width: 1400, height: 900 });
  await openPage();
}, 120_000);

afterAll(async () => {
  await browser?.close();
  await preview?.stop();
  await sidecar?.stop();
});

test.skipIf(!built)("a due event's card shows in the main window, and once closed stays closed after a reload", async () => {
  await dueEvent("Kiln check", 5);
  await openPage();
  const card = reminders().getByRole("button", { name: /Kiln check/ });
  await card.waitFor({ timeout: 30_000 });
  expect(await card.textContent()).toMatch(/In [4-6] min/);
  // The card's own Close: a sample event may be due at this time of day too.
  await card.locator("xpath=..").getByRole("button", { name: "Close" }).click();
  await card.waitFor({ state: "detached" });

  // Another due event shows that the stack has read the calendars again.
  await dueEvent("Glaze order", 6);
  await openPage();
  await reminders().getByRole("button", { name: /Glaze order/ }).waitFor({ timeout: 30_000 });
  expect(await reminders().getByRole("button", { name: /Kiln check/ }).count()).toBe(0);
}, 120_000);

test.skipIf(!built)("an invitation without mail is shown once 90 s after it was first seen", async () => {
  await page.clock.install();
  await openPage();
  const notice = page.getByRole("region", { name: "Invitation: Budget talk" });
  const { uid } = await pageRpc<{ uid: string }>(page, "dev.invite", { title: "Budget talk" });
  expect(uid).toBeTruthy();
  // The next scan first sees it; it waits 90 s for its mail, which never comes.
  await page.clock.fastForward(180_000);
  await page.waitForFunction(
    (id) => JSON.parse(localStorage.getItem("quillpost.knownInvites") ?? "{}").invites?.[id]?.state === "waiting",
    uid,
    { timeout: 30_000 },
  );
  expect(await notice.count()).toBe(0);
  await page.clock.fastForward(180_000);
  await notice.waitFor({ timeout: 30_000 });
  await notice.getByRole("button", { name: "Close" }).click();
  await notice.waitFor({ state: "detached" });
  await page.clock.fastForward(180_000);
  await openPage();
  await page.clock.fastForward(180_000);
  expect(await page.getByRole("region", { name: "Invitation: Budget talk" }).count()).toBe(0);
}, 180_000);
