// Thread actions in Chromium against the stand-in sidecar and its demo data:
// the undo window, the thread menu, the bulk bar, dragging rows onto a folder,
// blocking a sender, a follow-up reminder and the offer to sort mail again.
import { afterAll, beforeAll, expect, test } from "vitest";
import type { Locator, Page } from "playwright-core";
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
if (!built) console.warn(`skipping the thread action tests: ${sidecarExecutable()} is not built`);

let sidecar: Sidecar;
let preview: Preview;
let browser: Browser;
let page: Page;

interface Row {
  id: string;
  account_id: number;
  unread: number;
  subject?: string;
  from_name?: string;
  from_email?: string;
  labels?: { id: string; name: string }[];
}
interface Folder {
  id: string;
  name: string;
  accountId: number;
}

// The undo window plus room for a busy machine.
const sentWithin = { timeout: 40_000, interval: 250 };

const rpc = <T>(method: string, params: Record<string, unknown> = {}) => pageRpc<T>(page, method, params);
const inboxIds = async () => (await rpc<Row[]>("threads.list", { limit: 500 })).map((t) => t.id);
const folderIds = async (labelId: string, accountId: number) =>
  (await rpc<Row[]>("threads.byLabel", { labelId, accountId, rows: 500, localOnly: true })).map((t) => t.id);
const rail = () => page.getByRole("navigation", { name: "Folders" });
const list = () => page.getByRole("region", { name: "Threads" }).getByRole("listbox");
const row = (id: string) => page.locator(`[role="option"][data-thread-id="${id}"]`);
const shownIds = () => list().getByRole("option").evaluateAll((els) => els.map((e) => e.getAttribute("data-thread-id")));
const pageErrors = () => browser.errors.filter((e) => e.startsWith("pageerror"));
const toast = () => page.locator(".anim-toast-in");

async function openInbox(): Promise<void> {
  await rail().getByRole("button", { name: "Inbox", exact: true }).first().click();
  await page.getByRole("listbox", { name: "Inbox" }).getByRole("option").first().waitFor();
}

// The first rows of the shown list that belong to `account`.
async function shownOf(account: number, count: number): Promise<string[]> {
  const byId = new Map((await rpc<Row[]>("threads.list", { limit: 500 })).map((t) => [t.id, t]));
  return (await shownIds()).filter((id): id is string => !!id && byId.get(id)?.account_id === account).slice(0, count);
}

async function menuOf(target: Locator): Promise<Locator> {
  await target.click({ button: "right" });
  const menu = page.getByRole("menu").first();
  await menu.waitFor();
  return menu;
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

test.skipIf(!built)("archive by key: the toast's Undo and the undo key bring the row back; otherwise it goes after the window", async () => {
  await openInbox();
  const [first] = await shownOf(1, 1);
  await row(first!).click();
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  await page.keyboard.press("e");
  await row(first!).waitFor({ state: "detached" });
  await toast().getByText("Archived").waitFor();
  await toast().getByRole("button", { name: "Undo" }).click();
  await row(first!).waitFor();
  await toast().getByText("Undone").waitFor();

  await row(first!).click();
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  await page.keyboard.press("e");
  await row(first!).waitFor({ state: "detached" });
  await page.keyboard.press("Control+z");
  await row(first!).waitFor();
  expect(await inboxIds()).toContain(first);

  await row(first!).click();
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  await page.keyboard.press("e");
  await expect.poll(inboxIds, sentWithin).not.toContain(first);
  expect(pageErrors()).toEqual([]);
});

test.skipIf(!built)("Move to from the thread menu files the thread in the folder", async () => {
  await openInbox();
  const [id] = await shownOf(1, 1);
  const folder = (await rpc<Folder[]>("labels.list")).find((f) => f.accountId === 1 && f.name === "Family")!;
  const menu = await menuOf(row(id!));
  await menu.getByRole("menuitem", { name: "Move to", exact: true }).hover();
  await page.getByRole("menu", { name: "Move to" }).getByRole("menuitem", { name: "Family" }).click();
  await toast().getByText("Moved to Family").waitFor();
  await row(id!).waitFor({ state: "detached" });
  await expect.poll(() => folderIds(folder.id, 1), sentWithin).toContain(id);
  expect(pageErrors()).toEqual([]);
});

test.skipIf(!built)("Mark read on three checked threads, then the undo key marks unread again those that were", async () => {
  await openInbox();
  const ids = await shownOf(1, 3);
  for (const id of ids) await rpc("threads.markUnread", { threadIds: [id] });
  await page.keyboard.press("Shift+Control+n");
  for (const id of ids) await expect.poll(() => row(id).locator(".bg-accent").count(), { timeout: 20_000 }).toBe(1);
  await rpc("threads.markRead", { threadIds: [ids[1]] });
  await page.keyboard.press("Shift+Control+n");
  await expect.poll(() => row(ids[1]!).locator(".bg-accent").count(), { timeout: 20_000 }).toBe(0);
  for (const id of ids) await row(id).getByRole("checkbox").click();
  await page.getByText("3 selected").waitFor();
  await page.getByRole("button", { name: "Read", exact: true }).click();
  const unread = async () => {
    const byId = new Map((await rpc<Row[]>("threads.list", { limit: 500 })).map((t) => [t.id, t.unread]));
    return ids.map((id) => byId.get(id));
  };
  await expect.poll(unread, { timeout: 20_000 }).toEqual([0, 0, 0]);
  await page.keyboard.press("Control+z");
  await expect.poll(unread, { timeout: 20_000 }).toEqual([1, 0, 1]);
  await page.keyboard.press("Escape");
  expect(pageErrors()).toEqual([]);
});

test.skipIf(!built)("dragging checked rows onto a folder of their account moves them all", async () => {
  await openInbox();
  const ids = await shownOf(1, 2);
  const folder = (await rpc<Folder[]>("labels.list")).find((f) => f.accountId === 1 && f.name === "Travel")!;
  for (const id of ids) await row(id).getByRole("checkbox").click();
  await page.getByText("2 selected").waitFor();
  await row(ids[0]!).dragTo(rail().getByRole("button", { name: /^Travel/ }).first());
  await toast().getByText("Moved 2 to Travel").waitFor();
  await expect.poll(() => folderIds(folder.id, 1), sentWithin).toEqual(expect.arrayContaining(ids));
  expect(pageErrors()).toEqual([]);
});

test.skipIf(!built)("blocking a sender makes a Blocked folder and a rule, and moves their mail there", async () => {
  await openInbox();
  const rows = await rpc<Row[]>("threads.list", { limit: 500 });
  const shown = new Set(await shownIds());
  const target = rows.find((t) => shown.has(t.id) && t.from_email && t.from_name && !t.from_email.includes('"'))!;
  const menu = await menuOf(row(target.id));
  await menu.getByRole("menuitem", { name: `Block ${target.from_name}…` }).click();
  const dialog = page.getByRole("dialog", { name: `Block ${target.from_name}?` });
  await dialog.getByRole("button", { name: "Block" }).click();
  await toast().getByText(`Blocked ${target.from_name}`).waitFor({ timeout: 20_000 });
  const folders = await rpc<Folder[]>("labels.list");
  const blocked = folders.filter((f) => f.name.toLowerCase() === "blocked");
  expect(new Set(blocked.map((f) => f.accountId)).size).toBe(new Set(folders.map((f) => f.accountId)).size);
  const rules = await rpc<{ name: string; query: string }[]>("rules.list");
  expect(rules).toContainEqual(expect.objectContaining({ name: `Blocked: ${target.from_name}`, query: `from:"${target.from_email}"` }));
  const own = blocked.find((f) => f.accountId === target.account_id)!;
  expect(await folderIds(own.id, target.account_id)).toContain(target.id);
  await row(target.id).waitFor({ state: "detached" });
  expect(pageErrors()).toEqual([]);
});

test.skipIf(!built)("a follow-up picked from the thread menu of a sent thread is kept by the sidecar", async () => {
  await rail().getByRole("button", { name: /^Sent/ }).first().click();
  const sentList = page.getByRole("listbox", { name: /Sent/ });
  const first = sentList.getByRole("option").first();
  await first.waitFor({ timeout: 20_000 });
  const id = (await first.getAttribute("data-thread-id"))!;
  const menu = await menuOf(first);
  await menu.getByRole("menuitem", { name: "Remind me if no reply…" }).click();
  const picker = page.getByRole("dialog", { name: "Remind me if no reply" });
  await picker.getByRole("option").first().click();
  await toast().getByText(/^Reminding you .+ if no reply comes$/).waitFor({ timeout: 20_000 });
  const reminders = await rpc<{ threadId: string; firedAt: number | null }[]>("reminders.list");
  expect(reminders).toContainEqual(expect.objectContaining({ threadId: id, firedAt: null }));
  const again = await menuOf(row(id));
  await again.getByRole("menuitem", { name: "Cancel reminder" }).click();
  const waiting = async () => (await rpc<{ threadId: string }[]>("reminders.list")).map((r) => r.threadId);
  await expect.poll(waiting, { timeout: 20_000 }).not.toContain(id);
  expect(pageErrors()).toEqual([]);
});

test.skipIf(!built)("with AI sorting on, the palette's re-sort offer sorts the mail and says how it went", async () => {
  await rpc("dev.setAi", {});
  await page.reload();
  await page.getByRole("listbox", { name: "Arrivals" }).waitFor({ timeout: 30_000 });
  await page.keyboard.press("Control+k");
  const palette = page.getByRole("dialog", { name: "Command palette" });
  await palette.getByPlaceholder("Type a command or search…").fill("Sort all mail again");
  await palette.getByRole("button", { name: "Sort all mail again", exact: true }).click();
  const offer = page.getByRole("region", { name: "Sort mail again" });
  await offer.waitFor({ timeout: 20_000 });
  expect(await offer.textContent()).toContain("Mail you sorted yourself stays put.");
  await offer.getByRole("button", { name: "Sort again" }).click();
  const status = page.getByRole("status", { name: "Sort mail again" });
  await status.getByText(/^Done\. Sorted [\d,]+ threads? again\.$/).waitFor({ timeout: 30_000 });
  await status.getByRole("button", { name: "Close" }).click();
  await status.waitFor({ state: "detached" });
  expect(pageErrors()).toEqual([]);
});
