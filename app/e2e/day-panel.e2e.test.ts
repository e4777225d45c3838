// The day panel in Chromium against the stand-in's demo calendars: a new
// event from the grid with Undo and the countdown, kept across a reload and
// deleted; a multi-day event renamed; an answer; reminders; a change the
// stand-in refuses; the open thread's invitation on its day.
import { afterAll, beforeAll, expect, test } from "vitest";
import type { Locator, Page } from "playwright-core";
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
if (!built) console.warn(`skipping the day panel tests: ${sidecarExecutable()} is not built`);

let sidecar: Sidecar;
let preview: Preview;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];
// Methods the page sent, in order.
const sent: string[] = [];

interface Event {
  accountId: number;
  id: string;
  title: string;
  start: string;
  end: string;
  allDay: boolean;
  response: string | null;
  reminders: number[];
}

const panel = () => page.getByRole("region", { name: "Day" });
const grid = () => panel().getByTestId("day-grid");
const detail = () => panel().getByRole("region", { name: "Event" });
const form = () => panel().getByRole("region", { name: "New event" });
// A block of the shown day (the days either side are hidden).
const block = (title: string): Locator => grid().locator("[aria-hidden='false'] [data-block]").filter({ hasText: title });

async function eventsAround(): Promise<Event[]> {
  const from = await page.evaluate(() => {
    const d = new Date();
    d.setHours(0, 0, 0, 0);
    d.setDate(d.getDate() - 7);
    return d.toISOString();
  });
  return (await pageRpc<{ events: Event[] }>(page, "calendar.events", { from, days: 28 })).events;
}

async function findEvent(title: string): Promise<Event | undefined> {
  return (await eventsAround()).find((e) => e.title === title);
}

// Steps the panel from today to the day of that event.
async function showDayOf(title: string): Promise<Event> {
  const event = (await findEvent(title))!;
  expect(event, title).toBeTruthy();
  const steps = await page.evaluate(({ start, allDay }) => {
    const at = (t: number) => {
      const d = new Date(t);
      return Date.UTC(d.getFullYear(), d.getMonth(), d.getDate());
    };
    const begins = allDay ? Date.UTC(+start.slice(0, 4), +start.slice(5, 7) - 1, +start.slice(8, 10)) : at(Date.parse(start));
    return Math.round((begins - at(Date.now())) / 86_400_000);
  }, event);
  const today = panel().getByRole("button", { name: "Today", exact: true });
  if (await today.isVisible()) await today.click();
  const step = panel().getByRole("button", { name: steps < 0 ? "Previous day" : "Next day" });
  for (let i = 0; i < Math.abs(steps); i++) await step.click();
  return event;
}

async function openPage(): Promise<void> {
  await page.goto(`${preview.url}/`);
  await panel().waitFor({ timeout: 30_000 });
}

beforeAll(async () => {
  if (!built) return;
  sidecar = await startSidecar();
  preview = await startPreview({ dataDir: sidecar.dataDir });
  browser = await launchChromium();
  page = browser.page;
  page.on("pageerror", (e) => pageErrors.push(e.message));
  await page.setViewportSize({ width: 1400, height: 900 });
  await page.routeWebSocket(/^ws:\/\/127\.0\.0\.1:\d+\/?$/, (ws) => {
    const server = ws.connectToServer();
    ws.onMessage((message) => {
      try {
        const frame = JSON.parse(String(message)) as { type?: string; method?: string };
        if (frame.type === "rpc" && frame.method?.startsWith("calendar.")) sent.push(frame.method);
      } catch {
        // not ours to read
      }
      server.send(message);
    });
  });
  await page.goto(`${preview.url}/`);
  await page.evaluate(() => localStorage.setItem("quillpost.dayPanel", "1"));
  await openPage();
}, 120_000);

afterAll(async () => {
  await browser?.close();
  await preview?.stop();
  await sidecar?.stop();
});

async function newEventAt(hour: number, title: string): Promise<void> {
  await grid().evaluate((el) => {
    el.parentElement!.parentElement!.scrollTop = 0;
  });
  const box = (await grid().boundingBox())!;
  await page.mouse.click(box.x + box.width / 2, box.y + hour * 44 + 10);
  await form().getByLabel("Title").fill(title);
  await form().getByRole("button", { name: "Save" }).click();
  await page.getByText(/^Adding the event in \d+s$/).waitFor({ timeout: 10_000 });
}

test.skipIf(!built)("a new event from the grid: Undo sends nothing, the next one arrives after the countdown and stays", async () => {
  await panel().getByRole("button", { name: "Next day" }).click();
  await newEventAt(5, "Pottery class");
  await block("Pottery class").waitFor();
  await page.getByRole("button", { name: "Undo" }).click();
  await block("Pottery class").waitFor({ state: "detached" });

  await newEventAt(5, "Pottery class");
  // Drawn at once as waiting; a real event only once the call went out and the panel read it back.
  await expect.poll(() => block("Pottery class").getAttribute("data-block"), { timeout: 30_000, interval: 500 }).toMatch(/^\d+:/);
  expect(sent.filter((m) => m === "calendar.create")).toHaveLength(1);
  expect((await eventsAround()).filter((e) => e.title === "Pottery class")).toHaveLength(1);

  await openPage();
  await panel().getByRole("button", { name: "Next day" }).click();
  await block("Pottery class").waitFor({ timeout: 20_000 });
});

test.skipIf(!built)("delete with confirmation", async () => {
  await showDayOf("Pottery class");
  await block("Pottery class").click();
  await detail().getByRole("button", { name: "Delete", exact: true }).click();
  await detail().getByRole("button", { name: "Keep" }).click();
  await detail().getByRole("button", { name: "Delete", exact: true }).click();
  await detail().getByRole("button", { name: "Delete event" }).click();
  await block("Pottery class").waitFor({ state: "detached", timeout: 20_000 });
  expect(await findEvent("Pottery class")).toBeUndefined();
});

test.skipIf(!built)("renaming multi-day events keeps their days and times", async () => {
  const train = await showDayOf("Night train to Kiruna");
  await block("Night train to Kiruna").click();
  await detail().getByLabel("Title").fill("Night train north");
  await detail().getByRole("button", { name: "Save changes" }).click();
  await block("Night train north").waitFor({ timeout: 20_000 });
  const renamed = (await findEvent("Night train north"))!;
  expect([Date.parse(renamed.start), Date.parse(renamed.end)]).toEqual([Date.parse(train.start), Date.parse(train.end)]);

  const trip = await showDayOf("Lisbon trip");
  await panel().getByRole("button", { name: "Lisbon trip" }).click();
  await detail().getByLabel("Title").fill("Lisbon and Porto");
  await detail().getByRole("button", { name: "Save changes" }).click();
  await panel().getByRole("button", { name: "Lisbon and Porto" }).waitFor({ timeout: 20_000 });
  const longer = (await findEvent("Lisbon and Porto"))!;
  expect([longer.start, longer.end, longer.allDay]).toEqual([trip.start, trip.end, true]);
});

test.skipIf(!built)("an answer from the detail reaches the calendar", async () => {
  await showDayOf("Book club");
  await block("Book club").click();
  await detail().getByRole("button", { name: "Accept" }).click();
  await expect.poll(() => detail().getByRole("button", { name: "Accept" }).getAttribute("aria-pressed"), { timeout: 20_000 }).toBe("true");
  expect((await findEvent("Book club"))!.response).toBe("accepted");
});

test.skipIf(!built)("a reminder added in the detail is sent at once", async () => {
  const dentist = await showDayOf("Dentist");
  expect(dentist.reminders).toEqual([60, 1440]);
  await block("Dentist").click();
  await detail().getByRole("button", { name: "Add reminder" }).click();
  await expect.poll(async () => (await findEvent("Dentist"))!.reminders, { timeout: 20_000 }).toEqual([1440, 60, 10]);
});

test.skipIf(!built)("a change the stand-in refuses shows its message", async () => {
  const gone = await showDayOf("Call with Mamma");
  await block("Call with Mamma").click();
  // The event goes behind the page's back.
  await pageRpc(page, "calendar.delete", { accountId: gone.accountId, id: gone.id });
  await detail().getByLabel("Title").fill("Video call with Mamma");
  await detail().getByRole("button", { name: "Save and tell people" }).click();
  await detail().getByText("This event no longer exists.").waitFor({ timeout: 20_000 });
  await expect.poll(() => detail().getByLabel("Title").inputValue()).toBe("Video call with Mamma");
});

test.skipIf(!built)("the open thread's invitation shows on its day, above its calendar copy", async () => {
  // The header's close (the details card of the last test has its own).
  await panel().locator("header").getByRole("button", { name: /^Close/ }).click();
  await page.getByRole("option").filter({ hasText: "Invitation: Quarterly planning" }).first().click();
  await panel().waitFor({ timeout: 20_000 });
  const invite = grid().locator("[aria-hidden='false'] [data-block^='invite:']");
  await invite.waitFor({ timeout: 20_000 });
  // The calendar's own copy of the meeting is not drawn beside it.
  await expect.poll(() => block("Quarterly planning").count()).toBe(1);
  // The grid opens an hour above it.
  const [top, scroll, most] = await invite.evaluate((el) => {
    const scroller = el.closest("[data-testid='day-grid']")!.parentElement!.parentElement!;
    return [(el as HTMLElement).offsetTop, scroller.scrollTop, scroller.scrollHeight - scroller.clientHeight];
  });
  expect(Math.abs(scroll - Math.min(most, Math.max(0, top - 1 - 44)))).toBeLessThanOrEqual(1);
  expect(pageErrors).toEqual([]);
});
