// The search dialog in Chromium against the stand-in sidecar and its demo
// data: the search key, a sender suggestion taken with Tab, Enter handing the
// results to the list, an example question building a query, the server row
// in the dialog and under the list, the show routes, and a query saved as a
// view in the rail.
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
if (!built) console.warn(`skipping the search dialog tests: ${sidecarExecutable()} is not built`);

let sidecar: Sidecar;
let preview: Preview;
let browser: Browser;
let page: Page;

interface Row {
  id: string;
  from_email?: string;
}

const rpc = <T>(method: string, params: Record<string, unknown> = {}) => pageRpc<T>(page, method, params);
const dialog = () => page.getByRole("dialog", { name: "Search" });
const field = () => dialog().getByRole("textbox");
const mirror = () => dialog().getByTestId("search-mirror");
const pageErrors = () => browser.errors.filter((e) => e.startsWith("pageerror"));
const waitLong = { timeout: 30_000 };

async function openSearch(): Promise<void> {
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  await page.keyboard.press("Control+f");
  await field().waitFor(waitLong);
}

beforeAll(async () => {
  if (!built) return;
  ({ sidecar, preview, browser, page } = await openMailbox());
});

afterAll(async () => {
  await browser?.close();
  await preview?.stop();
  await sidecar?.stop();
});

test.skipIf(!built)("Ctrl+F, a sender suggestion taken with Tab, Enter shows the results as the list", async () => {
  const sender = (await rpc<Row[]>("threads.list", { limit: 50 })).find((t) => t.from_email)!.from_email!.toLowerCase();
  const wanted = (await rpc<Row[]>("search", { q: `from:${sender}` })).map((t) => t.id);
  expect(wanted.length).toBeGreaterThan(0);
  await openSearch();
  await field().fill(`from:${sender.slice(0, 2)}`);
  // The suggestion is drawn after the typed letters once it arrives.
  await expect.poll(() => mirror().textContent(), waitLong).toMatch(/^from:\S+@\S+$/);
  const completed = (await mirror().textContent())!;
  await field().press("Tab");
  expect(await field().inputValue()).toBe(`${completed} `);
  await dialog().getByRole("option").first().waitFor(waitLong);
  await field().press("Enter");
  await dialog().waitFor({ state: "detached" });
  const expected = (await rpc<Row[]>("search", { q: completed })).map((t) => t.id);
  const list = page.getByRole("region", { name: "Threads" }).getByRole("listbox");
  // Only the results, each once: the list before them held some of the same
  // threads among others, so the wait is for exactly these.
  await expect
    .poll(() => list.getByRole("option").evaluateAll((els) => els.map((e) => e.getAttribute("data-thread-id")).sort()), waitLong)
    .toEqual([...expected].sort());
  // The search key with the list's search text open again starts from it.
  await openSearch();
  expect(await field().inputValue()).toBe(completed);
  await page.keyboard.press("Escape");
  await dialog().waitFor({ state: "detached" });
  expect(pageErrors()).toEqual([]);
});

test.skipIf(!built)("arrow keys keep the highlighted result in sight as the list scrolls", async () => {
  await openSearch();
  await field().fill("a");
  const results = dialog().getByRole("listbox", { name: "Search results" });
  // Until the rows of "a" itself have come, the list still holds the rows of
  // the search before it and is busy (the highlight goes back to the first
  // row when a query's rows arrive).
  await expect.poll(() => results.getAttribute("aria-busy"), waitLong).toBe("false");
  await results.getByRole("option").nth(10).waitFor({ state: "attached", ...waitLong });
  const highlighted = () =>
    page.evaluate(() => {
      const list = document.querySelector('[role="listbox"][aria-label="Search results"]')!;
      const row = list.querySelector<HTMLElement>('[role="option"][aria-selected="true"]');
      if (!row) return null;
      const outer = list.getBoundingClientRect();
      const inner = row.getBoundingClientRect();
      return { row: Number(row.dataset.row), inSight: inner.top >= outer.top - 1 && inner.bottom <= outer.bottom + 1 };
    });
  for (let i = 0; i < 20; i++) await field().press("ArrowDown");
  await expect.poll(highlighted, waitLong).toEqual({ row: 20, inSight: true });
  for (let i = 0; i < 20; i++) await field().press("ArrowUp");
  await expect.poll(highlighted, waitLong).toEqual({ row: 0, inSight: true });
  await page.keyboard.press("Escape");
  await dialog().waitFor({ state: "detached" });
});

test.skipIf(!built)("an example question builds a query that searches", async () => {
  await rpc("dev.setAi", {});
  await page.reload();
  await page.getByRole("listbox").first().waitFor(waitLong);
  await openSearch();
  await field().fill("");
  await dialog().getByRole("button", { name: "Ask" }).click();
  await dialog().getByRole("button", { name: "Anything with a PDF from this week" }).click();
  await dialog().getByRole("button", { name: "type:pdf after:7d" }).waitFor(waitLong);
  await dialog().getByRole("button", { name: "Search", exact: true }).click();
  expect(await field().inputValue()).toBe("type:pdf after:7d");
  await page.keyboard.press("Escape");
  await dialog().waitFor({ state: "detached" });
});

test.skipIf(!built)("under the list's search results, Enter with nothing local found runs the server row", async () => {
  const box = page.getByRole("searchbox", { name: "Search" });
  await box.fill("annual report");
  const threads = page.getByRole("region", { name: "Threads" });
  await threads.getByText("No mail matches “annual report”.").waitFor(waitLong);
  await threads.getByRole("button", { name: "Search the server" }).waitFor(waitLong);
  await box.press("Enter");
  await threads.getByText("Added 1 from the server.").first().waitFor(waitLong);
  await threads.getByRole("listbox").getByText("Annual report, first draft").waitFor(waitLong);
  // A new query starts a fresh row; clearing the box goes back to the view.
  await box.fill("");
  await page.getByRole("listbox", { name: "Arrivals" }).getByRole("option").first().waitFor(waitLong);
  expect(await threads.getByRole("button", { name: "Search the server" }).count()).toBe(0);
  expect(pageErrors()).toEqual([]);
});

test.skipIf(!built)('"quillpost:show" goes to the views it names', async () => {
  const list = () => page.getByRole("region", { name: "Threads" }).getByRole("listbox");
  for (const [detail, name] of [
    ["view/starred", "Starred"],
    ["view/sent", "Sent"],
    ["view/inbox", "Inbox"],
    ["view/arrivals", "Arrivals"],
  ]) {
    await page.evaluate((d) => window.dispatchEvent(new CustomEvent("quillpost:show", { detail: d })), detail);
    await expect.poll(() => list().getAttribute("aria-label"), waitLong).toBe(name);
  }
  await page.evaluate(() => window.dispatchEvent(new CustomEvent("quillpost:show", { detail: "calendar/week" })));
  // Once the week has drawn, Escape takes it away (the search box typed before keeps the focus).
  await page.getByTestId("week-page").getByRole("button").first().waitFor(waitLong);
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  await page.keyboard.press("Escape");
  await page.getByTestId("week-page").waitFor({ state: "detached", ...waitLong });
});

test.skipIf(!built)("the server row adds older invoices that the local search does not see", async () => {
  await openSearch();
  await field().fill("invoice");
  const server = dialog().getByRole("button", { name: "Search the server" });
  await server.waitFor(waitLong);
  const before = await dialog().getByRole("option").count();
  await server.click();
  await dialog().getByText(/^Added 2 from the server\./).first().waitFor(waitLong);
  await expect.poll(() => dialog().getByRole("option").count(), waitLong).toBe(before + 2);
  await dialog().getByText("Invoice LS-2140 for the autumn posters").waitFor(waitLong);
  await page.keyboard.press("Escape");
  await dialog().waitFor({ state: "detached" });
});

test.skipIf(!built)("Save as view puts the query in the rail as a view", async () => {
  await openSearch();
  await field().fill("has:attachment type:pdf");
  // The button sits under the results and the server row: a click made while
  // they arrive can land beside it, so it is made again while the dialog stays.
  const results = dialog().getByRole("listbox", { name: "Search results" });
  await expect.poll(() => results.getAttribute("aria-busy"), waitLong).toBe("false");
  const save = dialog().getByRole("button", { name: "Save as view" });
  await expect
    .poll(
      async () => {
        if ((await dialog().count()) > 0) await save.click({ timeout: 5_000 }).catch(() => {});
        return dialog().count();
      },
      { timeout: 30_000, interval: 2_000 },
    )
    .toBe(0);
  const newView = page.getByRole("dialog", { name: "New view" });
  await newView.getByText(/conversations? match$/).waitFor(waitLong);
  await newView.getByRole("textbox", { name: "Name" }).fill("PDFs");
  await newView.getByRole("textbox", { name: "Name" }).press("Enter");
  await newView.waitFor({ state: "detached" });
  await page.getByRole("navigation", { name: "Folders" }).getByRole("button", { name: "PDFs" }).first().waitFor(waitLong);
  expect(pageErrors()).toEqual([]);
});
