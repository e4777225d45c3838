// The Rules and Signatures pages in Chromium against the stand-in sidecar:
// a rule described in words, counted, saved and run; a signature added,
// written and still there after a reload; a calendar connected and a
// calendar preference written from the Calendar page; a calendar subscribed
// to from a loopback link and a calendar file imported; a long rule list
// scrolled to its end and walked with Tab.
import { chmodSync, existsSync, readFileSync, writeFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import { join } from "node:path";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, expect, test } from "vitest";
import type { Page } from "playwright-core";
import {
  allowConsent,
  launchChromium,
  pageRpc,
  scratchDir,
  sidecarBuilt,
  sidecarExecutable,
  startPreview,
  startSidecar,
  type Browser,
  type Preview,
  type Sidecar,
} from "./harness/index.ts";

const built = sidecarBuilt();
if (!built) console.warn(`skipping the rules and signatures tests: ${sidecarExecutable()} is not built`);

let sidecar: Sidecar;
let preview: Preview;
let browser: Browser;
let page: Page;
let opened: string;

const arrivals = () => page.getByRole("listbox", { name: "Arrivals" });
const rpc = <T>(method: string, params: Record<string, unknown> = {}) => pageRpc<T>(page, method, params);
const pageErrors = () => browser.errors.filter((e) => e.startsWith("pageerror"));

async function loadMailbox() {
  await page.goto(`${preview.url}/`);
  await arrivals().getByRole("option").first().waitFor({ timeout: 30_000 });
}

async function openSettings(tab: string) {
  await page.keyboard.press("Control+Comma");
  await page.getByRole("tab", { name: tab }).click();
  await page.locator(`#settings-${tab.toLowerCase()}`).waitFor({ timeout: 20_000 });
}

beforeAll(async () => {
  if (!built) return;
  // The desktop's opener, as the sidecar finds it on PATH: it only notes the address.
  const bin = scratchDir("opener");
  opened = join(bin, "opened.txt");
  writeFileSync(join(bin, "xdg-open"), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
  chmodSync(join(bin, "xdg-open"), 0o755);
  sidecar = await startSidecar({ env: { PATH: `${bin}:${process.env.PATH ?? ""}`, DBUS_SESSION_BUS_ADDRESS: "" } });
  preview = await startPreview({ dataDir: sidecar.dataDir });
  browser = await launchChromium();
  page = browser.page;
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.addInitScript(() => localStorage.setItem("quillpost.seenVersion", "9999.0.0"));
  await loadMailbox();
});

afterAll(async () => {
  await browser?.close();
  await preview?.stop();
  await sidecar?.stop();
});

test.skipIf(!built)("a rule described in words is counted, saved and run", async () => {
  await rpc("dev.setAi", {});
  const rows = await rpc<{ from_email: string }[]>("threads.list", { limit: 50 });
  const sender = rows.find((t) => t.from_email)!.from_email;

  await openSettings("Rules");
  await page.getByRole("button", { name: "New rule" }).click();
  const describe = page.getByRole("textbox", { name: "Describe" });
  await describe.fill(`Star mail from ${sender}`);
  await describe.press("Enter");
  const query = page.getByRole("textbox", { name: "When" });
  await expect.poll(() => query.inputValue(), { timeout: 20_000 }).toBe(`from:${sender.toLowerCase()}`);
  await page.getByText(/^Matches [1-9]\d* conversations? in the inbox now/).waitFor({ timeout: 20_000 });

  await page.getByRole("textbox", { name: "Name" }).fill("From the first sender");
  await page.getByRole("button", { name: "Add rule" }).click();
  const line = page.locator("[data-rule-line]", { hasText: "From the first sender" });
  await line.waitFor({ timeout: 20_000 });
  expect(await line.textContent()).toContain("Star");

  await line.hover();
  await line.getByRole("button", { name: "Run on the inbox now" }).click();
  await page.getByText(/^(Applied to \d+ conversations?\.|Nothing in the inbox matched\.)$/).waitFor({ timeout: 20_000 });
  const rules = await rpc<{ name: string; actions: Record<string, unknown> }[]>("rules.list");
  expect(rules.find((r) => r.name === "From the first sender")?.actions).toEqual({ star: true });
  expect(pageErrors()).toEqual([]);
  await page.keyboard.press("Escape");
});

test.skipIf(!built)("a signature added and written is still there after a reload", async () => {
  await openSettings("Signatures");
  const add = page.getByRole("button", { name: "Add new signature" });
  await add.waitFor({ timeout: 20_000 });
  const before = await page.getByRole("combobox", { name: "Use this signature for" }).count();
  await add.click();
  await expect.poll(() => page.getByRole("combobox", { name: "Use this signature for" }).count()).toBe(before + 1);
  const editor = page.getByRole("textbox", { name: /^Signature for / }).last();
  await editor.click();
  await page.keyboard.type("Maya Lin, tea shop");
  // Leaving the editor saves it.
  await page.getByRole("tab", { name: "Signatures" }).click();
  await expect
    .poll(async () => (await rpc<{ html: string }[]>("signatures.list")).some((s) => s.html.includes("Maya Lin, tea shop")))
    .toBe(true);

  await loadMailbox();
  await openSettings("Signatures");
  await page.getByText("Maya Lin, tea shop").waitFor({ timeout: 20_000 });
  expect(pageErrors()).toEqual([]);
});

test.skipIf(!built)("a calendar without access is connected from the Calendar page", async () => {
  type State = { accountId: number; provider: string; state: string };
  const { accounts } = await rpc<{ accounts: State[] }>("calendar.events", { days: 7 });
  const target = accounts.find((a) => a.state === "ready" && (a.provider === "gmail" || a.provider === "outlook"));
  expect(target).toBeDefined();
  await rpc("dev.setRights", { accountId: target!.accountId, calendar: "needs-access" });

  await loadMailbox();
  await openSettings("Calendar");
  const connect = page.getByRole("button", { name: "Connect" });
  await connect.waitFor({ timeout: 20_000 });
  await connect.click();
  await page.getByRole("button", { name: /^Waiting for / }).waitFor({ timeout: 20_000 });
  // The provider's consent page, opened in the browser, is answered there.
  await expect
    .poll(() => (existsSync(opened) ? readFileSync(opened, "utf8") : ""), { timeout: 20_000 })
    .toMatch(/\/consent\?state=/);
  const link = readFileSync(opened, "utf8").trim().split("\n").pop()!;
  await allowConsent(browser.context, link);
  await expect
    .poll(async () => (await rpc<{ accounts: State[] }>("calendar.events", { days: 7 })).accounts)
    .toContainEqual(expect.objectContaining({ accountId: target!.accountId, state: "ready" }));
  await page.getByRole("button", { name: "Connect" }).waitFor({ state: "detached", timeout: 20_000 });

  // A preference written here reaches the calendar's store.
  await page.getByRole("combobox", { name: "Second time zone" }).selectOption("Asia/Tokyo");
  await expect
    .poll(() => page.evaluate(() => JSON.parse(localStorage.getItem("quillpost.calendarPrefs") ?? "{}").secondZone))
    .toBe("Asia/Tokyo");
  expect(pageErrors()).toEqual([]);
});

// Tomorrow at noon UTC, as an iCalendar time.
function tomorrowAt(hour: number): string {
  const d = new Date(Date.now() + 24 * 3_600_000);
  d.setUTCHours(hour, 0, 0, 0);
  return d.toISOString().replace(/[-:]/g, "").replace(/\.\d{3}/, "");
}

function calendarText(name: string, uid: string, title: string): string {
  return [
    "BEGIN:VCALENDAR",
    "VERSION:2.0",
    `X-WR-CALNAME:${name}`,
    "BEGIN:VEVENT",
    `UID:${uid}`,
    `DTSTART:${tomorrowAt(12)}`,
    `DTEND:${tomorrowAt(13)}`,
    `SUMMARY:${title}`,
    "END:VEVENT",
    "END:VCALENDAR",
    "",
  ].join("\r\n");
}

test.skipIf(!built)("a calendar link is subscribed to and a calendar file imported from the Calendar page", async () => {
  const feed: Server = createServer((request, response) => {
    if (request.url !== "/club.ics") {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "Content-Type": "text/calendar" });
    response.end(calendarText("Chess club", "match@club.example", "Club match"));
  });
  await new Promise<void>((resolve) => feed.listen(0, "127.0.0.1", resolve));
  const link = `http://127.0.0.1:${(feed.address() as AddressInfo).port}/club.ics`;
  type Listed = { events: { title: string; accountId: number }[] };
  try {
    await loadMailbox();
    await openSettings("Calendar");
    const field = page.getByRole("textbox", { name: "Calendar link" });
    await field.waitFor({ timeout: 20_000 });
    await field.fill(`  ${link}  `);
    await field.press("Enter");
    await page.getByText("Chess club", { exact: true }).waitFor({ timeout: 30_000 });
    expect(await field.inputValue()).toBe("");
    await expect
      .poll(async () => (await rpc<Listed>("calendar.events", { days: 3 })).events.map((e) => e.title), {
        timeout: 20_000,
      })
      .toContain("Club match");

    await page.getByTestId("calendar-file-input").setInputFiles({
      name: "dentist.ics",
      mimeType: "text/calendar",
      buffer: Buffer.from(calendarText("Mine", "dentist@home.example", "Dentist")),
    });
    await page.getByText(/^dentist\.ics: 1 event\./).waitFor({ timeout: 20_000 });
    await page.getByRole("button", { name: "Import", exact: true }).click();
    await page.getByText(/^Added 1 event to /).waitFor({ timeout: 30_000 });
    const dentist = (await rpc<Listed>("calendar.events", { days: 3 })).events.find((e) => e.title === "Dentist");
    expect(dentist?.accountId).toBeGreaterThan(0);

    await page.getByRole("button", { name: "Unsubscribe from Chess club" }).click();
    await page.getByText("Chess club", { exact: true }).waitFor({ state: "detached", timeout: 20_000 });
    expect(pageErrors()).toEqual([]);
  } finally {
    await new Promise((resolve) => feed.close(resolve));
  }
});

test.skipIf(!built)("a long rule list: a form opened in place moves the lines below at once, Tab walks past the first screenful, the end shows the last rule", async () => {
  const name = (i: number) => `Long ${String(i).padStart(2, "0")}`;
  let list: { id: number; name: string }[] = [];
  for (let i = 1; i <= 80; i++) {
    list = await rpc("rules.create", { name: name(i), query: `from:long${i}@example.com`, mailbox: "inbox", actions: { markRead: true } });
  }
  await loadMailbox();
  await openSettings("Rules");
  const switchOf = (i: number) => page.getByRole("switch", { name: `${name(i)} on` });
  await switchOf(1).waitFor({ timeout: 20_000 });

  // A form opened in place pushes the lines below it down in its first frame.
  const gap = await page
    .locator("[data-rule-line]", { hasText: name(2) })
    .getByRole("button", { name: "Edit" })
    .evaluate(async (button, below) => {
      (button as HTMLButtonElement).click();
      await new Promise((resolve) => requestAnimationFrame(resolve));
      const form = document.querySelector<HTMLInputElement>('input[aria-label="Name"], [role="textbox"][aria-label="Name"]');
      const holder = form?.closest("[data-index]");
      const next = [...document.querySelectorAll("[data-rule-line]")].find((l) => l.textContent?.includes(below));
      if (!holder || !next) return null;
      return next.getBoundingClientRect().top - holder.getBoundingClientRect().bottom;
    }, name(3));
  expect(gap).not.toBeNull();
  expect(gap!).toBeGreaterThanOrEqual(0);
  await page.getByRole("textbox", { name: "Name" }).press("Escape");
  await switchOf(2).waitFor({ timeout: 20_000 });

  await switchOf(1).focus();
  const focusedName = () => page.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? "");
  // Each line holds its buttons and its switch; the walk reaches lines that
  // were far below the window when the page opened.
  let reached = false;
  for (let press = 0; press < 6 * 50 && !reached; press++) {
    await page.keyboard.press("Tab");
    reached = (await focusedName()) === `${name(45)} on`;
  }
  expect(reached).toBe(true);

  // Scrolled to the end, the last rule shows, and the focus stays where it was.
  await switchOf(45).evaluate((el) => {
    for (let node = el.parentElement; node; node = node.parentElement) {
      if (getComputedStyle(node).overflowY === "auto" && node.scrollHeight > node.clientHeight) {
        node.scrollTop = node.scrollHeight;
        return;
      }
    }
  });
  await switchOf(80).waitFor({ timeout: 20_000 });
  expect(await switchOf(80).isVisible()).toBe(true);
  expect(await focusedName()).toBe(`${name(45)} on`);

  for (const rule of list.filter((r) => r.name.startsWith("Long "))) await rpc("rules.delete", { id: rule.id });
  expect(pageErrors()).toEqual([]);
  await page.keyboard.press("Escape");
});
