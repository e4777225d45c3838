// The invitation card in Chromium against the stand-in's demo calendars, with
// the page in another time zone than the stand-in: the clash line, answers by
// button and by the Maybe key with a note, and the answers kept after a reload.
import { afterAll, beforeAll, expect, test } from "vitest";
import type { Page } from "playwright-core";
import {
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
if (!built) console.warn(`skipping the invitation tests: ${sidecarExecutable()} is not built`);

// Far apart, so a time read in the wrong zone lands on another hour or day.
const sidecarZone = "America/New_York";
const pageZone = "Asia/Tokyo";

let sidecar: Sidecar;
let preview: Preview;
let browser: Browser;
let page: Page;
// The params of every invite.respond the page sent.
const answers: Record<string, unknown>[] = [];
const invitations: Record<string, string> = {};

interface ThreadSummary {
  id: string;
  subject: string;
}

// One request to the sidecar on a connection of its own, from the page.
function rpc<T>(method: string, params: Record<string, unknown>): Promise<T> {
  return page.evaluate(
    async ({ method, params }) => {
      const handshake = (await (await fetch("/__handshake", { cache: "no-store" })).json()) as { port: number; token: string };
      return new Promise<T>((resolve, reject) => {
        const ws = new WebSocket(`ws://127.0.0.1:${handshake.port}`);
        ws.onopen = () => ws.send(JSON.stringify({ type: "hello", token: handshake.token }));
        ws.onmessage = (e) => {
          const frame = JSON.parse(String(e.data)) as { type: string; result?: T; error?: { message?: string } };
          if (frame.type === "welcome") ws.send(JSON.stringify({ type: "rpc", id: 1, method, params }));
          if (frame.type === "rpc-result") {
            resolve(frame.result as T);
            ws.close();
          }
          if (frame.type === "rpc-error") reject(new Error(frame.error?.message));
        };
        setTimeout(() => reject(new Error("no answer in time")), 10_000);
      });
    },
    { method, params },
  ) as Promise<T>;
}

const starredView = () => page.getByRole("navigation", { name: "Folders" }).getByRole("button", { name: /^Starred/ }).first();
const row = (threadId: string) => page.locator(`[role="option"][data-thread-id="${threadId}"]`);
const card = () => page.getByRole("region", { name: "Invitation" });

async function openStarred(): Promise<void> {
  await starredView().click();
  // An answer archives its thread behind the 10 s undo window, which keeps
  // the row hidden until the archive has gone out.
  await row(invitations.planning!).waitFor({ timeout: 40_000 });
}

const titles: Record<string, string> = { planning: "Quarterly planning", kickoff: "Northwind kickoff" };

// Waits for the card of that invitation, not any card: the one open before
// stays on screen until the next thread's has loaded. A click that lands while
// the list redraws is made again.
async function openInvitation(name: "planning" | "kickoff"): Promise<void> {
  const own = card().filter({ hasText: titles[name]! });
  await expect
    .poll(
      async () => {
        if ((await own.count()) === 0) await row(invitations[name]!).click();
        return own.count();
      },
      { timeout: 30_000, interval: 2_000 },
    )
    .toBeGreaterThan(0);
}

beforeAll(async () => {
  if (!built) return;
  sidecar = await startSidecar({ timeZone: sidecarZone });
  preview = await startPreview({ dataDir: sidecar.dataDir });
  browser = await launchChromium({ timezoneId: pageZone });
  page = browser.page;
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.routeWebSocket(/^ws:\/\/127\.0\.0\.1:\d+\/?$/, (ws) => {
    const server = ws.connectToServer();
    ws.onMessage((message) => {
      try {
        const frame = JSON.parse(String(message)) as { type?: string; method?: string; params?: Record<string, unknown> };
        if (frame.type === "rpc" && frame.method === "invite.respond" && frame.params) answers.push(frame.params);
      } catch {
        // not ours to read
      }
      server.send(message);
    });
  });
  await page.goto(`${preview.url}/`);
  await page.getByRole("listbox", { name: "Arrivals" }).getByRole("option").first().waitFor({ timeout: 20_000 });
  // The answered invitations are archived; starred, they stay in reach.
  for (const [name, subject] of Object.entries(titles)) {
    const found = await rpc<ThreadSummary[]>("search", { q: `subject:"Invitation: ${subject}"` });
    invitations[name] = found.find((t) => t.subject.startsWith(`Invitation: ${subject}`))!.id;
  }
  await rpc("threads.star", { threadIds: [invitations.planning, invitations.kickoff], on: true });
  await page.reload();
  await page.getByRole("listbox", { name: "Arrivals" }).getByRole("option").first().waitFor({ timeout: 20_000 });
}, 120_000);

afterAll(async () => {
  await browser?.close();
  await preview?.stop();
  await sidecar?.stop();
});

test.skipIf(!built)("the page runs in another zone than the stand-in", async () => {
  expect(await page.evaluate(() => Intl.DateTimeFormat().resolvedOptions().timeZone)).toBe(pageZone);
});

test.skipIf(!built)("an invitation shows its clash line and is accepted by its button", async () => {
  await openStarred();
  await openInvitation("planning");
  const clash = card().locator("[data-clash-line]");
  // Design crit and Budget check-in overlap it; a declined and a free event do not count.
  await expect.poll(() => clash.textContent(), { timeout: 15_000 }).toMatch(/^Clashes with Design crit \(.+\) and Budget check-in \(.+\)\.$/);
  expect(await card().getByRole("button", { name: "Accept" }).getAttribute("aria-pressed")).toBe("false");
  await card().getByRole("button", { name: "Accept" }).click();
  await expect.poll(() => answers.length, { timeout: 15_000 }).toBe(1);
  expect(answers[0]).toMatchObject({ threadId: invitations.planning, response: "accepted" });
  expect(answers[0]).not.toHaveProperty("note");
  expect(browser.errors).toEqual([]);
});

test.skipIf(!built)("the Maybe key answers the open invitation with its note", async () => {
  await openStarred();
  await openInvitation("kickoff");
  await card().getByRole("button", { name: "Add a note" }).click();
  const note = card().getByRole("textbox", { name: "Note to the organizer" });
  await note.fill("  Running ten minutes late  ");
  // Out of the note, the key goes to the screen, which hands it to the card.
  await page.keyboard.press("Tab");
  await page.keyboard.press("Shift+M");
  await expect.poll(() => answers.length, { timeout: 15_000 }).toBe(2);
  expect(answers[1]).toMatchObject({ threadId: invitations.kickoff, response: "tentative", note: "Running ten minutes late" });
  expect(browser.errors).toEqual([]);
});

test.skipIf(!built)("after a reload the cards show the answers given", async () => {
  await page.reload();
  await page.getByRole("listbox").first().waitFor({ timeout: 20_000 });
  await openStarred();
  await openInvitation("planning");
  await expect.poll(() => card().getByRole("button", { name: "Accept" }).getAttribute("aria-pressed"), { timeout: 15_000 }).toBe("true");
  await openInvitation("kickoff");
  await expect.poll(() => card().getByRole("button", { name: "Maybe" }).getAttribute("aria-pressed"), { timeout: 15_000 }).toBe("true");
  // The calendar's copy carries the answer too.
  const today = await page.evaluate(() => {
    const d = new Date();
    d.setHours(0, 0, 0, 0);
    return d.toISOString();
  });
  const { events } = await rpc<{ events: { title: string; response: string | null; start: string }[] }>("calendar.events", {
    from: today,
    days: 3,
  });
  const copy = events.find((e) => e.title === "Quarterly planning");
  expect(copy?.response).toBe("accepted");
  // Timed times carry their offset: New York's, not bare local text.
  expect(copy?.start).toMatch(/T10:00:00-0[45]:00$/);
});
