// Pick-a-time end to end in Chromium against the stand-in: the share-free-times
// dialog makes an offer and puts its time buttons into a new message; a pick
// on that offer comes back as a notice whose Book puts the meeting in the calendar.
import { afterAll, beforeAll, expect, test } from "vitest";
import type { Page } from "playwright-core";
import {
  openMailbox,
  pageRpc,
  sidecarBuilt,
  sidecarExecutable,
  type Browser,
  type Preview,
  type Sidecar,
} from "./harness/index.ts";

const built = sidecarBuilt();
if (!built) console.warn(`skipping the pick-a-time tests: ${sidecarExecutable()} is not built`);

// The stand-in's own pick-a-time address, which the built page carries too.
const pickBase = "https://pick.quillpost.invalid";

let sidecar: Sidecar;
let preview: Preview;
let browser: Browser;
let page: Page;

beforeAll(async () => {
  if (!built) return;
  ({ sidecar, preview, browser, page } = await openMailbox());
}, 120_000);

afterAll(async () => {
  await browser?.close();
  await preview?.stop();
  await sidecar?.stop();
});

const composer = () => page.getByRole("form", { name: "New message" });
const editor = () => composer().getByRole("textbox", { name: "Message" });
const pageErrors = () => browser.errors.filter((e) => e.startsWith("pageerror"));

test.skipIf(!built)("the picker puts an offer's time buttons into the message", async () => {
  await page.getByRole("button", { name: "Compose" }).first().click();
  await editor().waitFor({ timeout: 30_000 });
  await editor().click();
  await page.keyboard.type("/meet");
  await page.getByRole("listbox", { name: "Block styles" }).waitFor();
  await page.keyboard.press("Enter");
  const dialog = page.getByRole("dialog", { name: "Share free times" });
  await dialog.waitFor({ timeout: 30_000 });

  // Next week's Wednesday at 10:00 (40 px an hour): free of the demo week's clock.
  await dialog.getByRole("button", { name: "Next week" }).click();
  await dialog.locator("[data-day]").nth(2).click({ position: { x: 20, y: 400 } });
  await dialog.getByRole("textbox", { name: "Meeting title" }).fill("Budget review");
  await dialog.getByRole("textbox", { name: "Your name" }).fill("Maya Lindqvist");
  await expect.poll(() => dialog.getByRole("status").textContent(), { timeout: 10_000 }).toBe("1 time, 30 min");
  await dialog.getByRole("button", { name: "Insert", exact: true }).click();
  await dialog.waitFor({ state: "detached", timeout: 15_000 });

  const block = editor().locator("[data-time-buttons]");
  await block.waitFor({ timeout: 15_000 });
  expect(await block.locator("[data-title]").textContent()).toBe("Budget review");
  expect(await block.locator("a[data-time]").count()).toBe(1);
  // The offer's link is on this build's service: the card offers its tools.
  // Its tools show while the pointer is over it.
  await block.hover();
  await block.getByRole("button", { name: "Preview" }).waitFor();
  await block.getByRole("button", { name: "Convert to link" }).click();
  const link = editor().locator("a", { hasText: "Pick a time" });
  await link.waitFor({ timeout: 15_000 });
  expect(await link.getAttribute("href")).toMatch(new RegExp(`^${pickBase.replace(/\./g, "\\.")}/p/[0-9a-f]{32}$`));
  expect(pageErrors()).toEqual([]);
});

test.skipIf(!built)("a pick on the offer shows a notice; Book puts the meeting in the calendar", async () => {
  const pick = await pageRpc<{ state: string; id: string }>(page, "dev.pick", {});
  // The offer's mail was never sent to this address, so the user decides.
  expect(pick.state).toBe("ask");
  const card = page.getByRole("region", { name: /^Book .* with sam\.rivera@pick\.test\?$/ });
  await card.waitFor({ timeout: 20_000 });
  expect(await card.getByText("Your email didn't go to this address.").count()).toBe(1);
  await card.getByRole("button", { name: "Book", exact: true }).click();

  const booked = page.getByRole("region", { name: /^sam\.rivera@pick\.test picked / });
  await booked.getByText("Booked: Budget review").waitFor({ timeout: 20_000 });
  const { notices } = await pageRpc<{ notices: { state: string }[] }>(page, "offers.notices");
  expect(notices.map((n) => n.state)).toEqual(["booked"]);
  const { events } = await pageRpc<{ events: { title: string }[] }>(page, "calendar.events", { days: 14 });
  expect(events.filter((e) => e.title === "Budget review")).toHaveLength(1);

  // Closing the booked notice takes it away for good.
  await booked.getByRole("button", { name: "Close" }).click();
  await booked.waitFor({ state: "detached", timeout: 15_000 });
  expect((await pageRpc<{ notices: unknown[] }>(page, "offers.notices")).notices).toEqual([]);
  expect(pageErrors()).toEqual([]);
});
