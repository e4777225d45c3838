import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";
import { rowPrefsStore } from "../core/preferences";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const { sidecar: realSidecar } = await import("../core/sidecar");
const sidecar = realSidecar as unknown as FakeSidecar;
const { MailboxScreen } = await import("./MailboxScreen");
const { answerMount, testNow, thread } = await import("./testFixtures");
type ThreadSummary = import("./api").ThreadSummary;

// jsdom lays nothing out; the virtual list needs a pane with a height.

beforeEach(() => {
  Object.defineProperty(HTMLElement.prototype, "clientHeight", { configurable: true, get: () => 800 });
  Object.defineProperty(HTMLElement.prototype, "clientWidth", { configurable: true, get: () => 1000 });
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(testNow);
  sidecar.reset();
  sidecar.setConn("connected");
  localStorage.clear();
  rowPrefsStore.reload();
});

afterEach(() => {
  cleanup();
  Reflect.deleteProperty(HTMLElement.prototype, "clientHeight");
  Reflect.deleteProperty(HTMLElement.prototype, "clientWidth");
  vi.useRealTimers();
  expect(sidecar.unexpected).toEqual([]);
});

async function show(inbox: ThreadSummary[], more: Parameters<typeof answerMount>[2] = {}) {
  answerMount(sidecar, inbox, { "thread.markRead": () => null, "thread.get": () => [], "thread.cached": () => [], ...more });
  render(<MailboxScreen canModify canSend />);
  return screen.findByRole("listbox", { name: "Arrivals" });
}

const rows = () =>
  within(within(screen.getByRole("region", { name: "Threads" })).getByRole("listbox")).queryAllByRole("option");
const selectedIds = () =>
  rows()
    .filter((r) => r.getAttribute("aria-selected") === "true")
    .map((r) => r.dataset.threadId);
const headings = () => screen.queryAllByRole("heading", { level: 3 }).map((h) => h.textContent);

const unreadInbox = [
  thread("pinned", { unread: 1, pinned: 1, subject: "Pinned note" }, 24 * 20),
  thread("t1", { unread: 1, subject: "Lunch today" }, 1),
  thread("t2", { unread: 1 }, 2),
  thread("y1", { unread: 1 }, 24),
  thread("e1", { unread: 1 }, 24 * 30),
];

test("the list shows the inbox with date headings: pinned first without one, then Today", async () => {
  await show(unreadInbox);
  await vi.waitFor(() => expect(rows()).toHaveLength(5));
  expect(rows()[0]!.textContent).toContain("Pinned note");
  expect(headings()).toEqual(["Today", "Yesterday", "Earlier"]);
  const rail = within(screen.getByRole("navigation", { name: "Folders" }));
  expect(rail.getByRole("button", { name: /^Arrivals/ }).getAttribute("aria-current")).toBe("page");
});

test("j, k and the arrow keys move the selection and open the thread", async () => {
  await show(unreadInbox);
  await vi.waitFor(() => expect(rows()).toHaveLength(5));
  act(() => void fireEvent.keyDown(window, { key: "j" }));
  expect(selectedIds()).toEqual(["pinned"]);
  act(() => void fireEvent.keyDown(window, { key: "ArrowDown" }));
  act(() => void fireEvent.keyDown(window, { key: "j" }));
  expect(selectedIds()).toEqual(["t2"]);
  // Arrivals lets each read thread go once another opens: t1 went when t2 opened.
  act(() => void fireEvent.keyDown(window, { key: "k" }));
  expect(selectedIds()).toEqual(["pinned"]);
  expect(rows().map((r) => r.dataset.threadId)).toEqual(["pinned", "y1", "e1"]);
  act(() => void fireEvent.keyDown(window, { key: "ArrowUp" }));
  expect(selectedIds()).toEqual(["pinned"]);
  expect(sidecar.calls.filter((c) => c.method === "thread.markRead").map((c) => c.params!.threadId)).toEqual([
    "pinned",
    "t1",
    "t2",
  ]);
  expect(await screen.findByRole("article", { name: "Reader" }, { timeout: 5000 })).toBeTruthy();
  // In a text field the letter is typed, not a command.
  const search = screen.getByRole("searchbox", { name: "Search" });
  act(() => void fireEvent.keyDown(search, { key: "j" }));
  expect(selectedIds()).toEqual(["pinned"]);
});

test("search results and the Snoozed list have no date headings", async () => {
  await show(unreadInbox, {
    search: () => [thread("s1", {}, 1), thread("s2", {}, 24 * 9)],
    "snoozes.list": () => [thread("z1", { snoozed_until: testNow + 3_600_000 }, 1)],
  });
  await vi.waitFor(() => expect(rows()).toHaveLength(5));
  fireEvent.change(screen.getByRole("searchbox", { name: "Search" }), { target: { value: "lunch" } });
  await vi.waitFor(() => expect(rows().map((r) => r.dataset.threadId)).toEqual(["s1", "s2"]));
  expect(headings()).toEqual([]);
  expect(screen.getByText("lunch")).toBeTruthy(); // the search line
  fireEvent.click(screen.getByRole("button", { name: /Snoozed/ }));
  await vi.waitFor(() => expect(rows().map((r) => r.dataset.threadId)).toEqual(["z1"]));
  expect(headings()).toEqual([]);
  expect(within(rows()[0]!).getAllByTitle("Back in Arrivals at this time")[0]!.textContent).toMatch(/^Today /);
});

test("an empty search names the query in typographic quotes", async () => {
  await show(unreadInbox, { search: () => [] });
  fireEvent.change(screen.getByRole("searchbox", { name: "Search" }), { target: { value: "zebra" } });
  expect(await screen.findByText("No mail matches “zebra”.")).toBeTruthy();
});

test("an empty Arrivals fetches, and shows a calm saying afterwards", async () => {
  let fetched!: () => void;
  await show([], {
    "sync.run": () => new Promise((r) => (fetched = () => r({ synced: 0 }))),
    "offers.check": () => null,
  });
  expect(await screen.findByText("Fetching your inbox…")).toBeTruthy();
  act(() => fetched());
  await vi.waitFor(() => expect(screen.queryByText("Fetching your inbox…")).toBeNull());
  expect(document.querySelector(".font-serif")?.textContent).toBeTruthy();
});

test("the snooze key opens the picker for the open thread; a preset snoozes it", async () => {
  await show(unreadInbox, { "threads.snooze": () => null });
  await vi.waitFor(() => expect(rows()).toHaveLength(5));
  act(() => void fireEvent.keyDown(window, { key: "j" }));
  act(() => void fireEvent.keyDown(window, { key: "h" }));
  const dialog = await screen.findByRole("dialog", { name: "Snooze" });
  fireEvent.click(within(dialog).getByText("Tomorrow"));
  await vi.waitFor(() => expect(sidecar.callsOf("threads.snooze")).toBe(1));
  const params = sidecar.calls.find((c) => c.method === "threads.snooze")!.params!;
  expect(params.threadIds).toEqual(["pinned"]);
  expect(params.untilMs).toBe(new Date(2026, 10, 11, 9, 0).getTime());
  expect(rows().map((r) => r.dataset.threadId)).not.toContain("pinned");
});

test("checking rows shows the bulk bar; a date group's box checks its rows", async () => {
  await show(unreadInbox);
  await vi.waitFor(() => expect(rows()).toHaveLength(5));
  fireEvent.click(screen.getByRole("checkbox", { name: "Select all 2 from Today" }));
  expect(screen.getByText("2 selected")).toBeTruthy();
  expect(screen.getByRole("checkbox", { name: "Unselect the 2 from Today" })).toBeTruthy();
  fireEvent.click(screen.getByRole("button", { name: "Select all 5" }));
  expect(screen.getByText("5 selected")).toBeTruthy();
  fireEvent.click(screen.getByRole("button", { name: "Unselect" }));
  expect(screen.queryByText(/selected$/)).toBeNull();
});
