import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";
import { reloadKeymap } from "../core/keymap";
import { rowPrefsStore } from "../core/preferences";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const { sidecar: realSidecar } = await import("../core/sidecar");
const sidecar = realSidecar as unknown as FakeSidecar;
const { MailboxScreen } = await import("./MailboxScreen");
const { afterPaint, answerMount, settle, testNow, thread } = await import("./testFixtures");
const { keptCompose } = await import("./frame/composerHost");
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
  // A test may rebind a key; the next starts from the default keys.
  reloadKeymap();
});

afterEach(() => {
  cleanup();
  // A screen that goes keeps its open composer for the next one: not across tests.
  keptCompose.set({ comebacks: [], saves: [] });
  Reflect.deleteProperty(HTMLElement.prototype, "clientHeight");
  Reflect.deleteProperty(HTMLElement.prototype, "clientWidth");
  Reflect.deleteProperty(Element.prototype, "scrollTo");
  vi.useRealTimers();
  // A composer open when its screen goes comes back on the next one; each test starts without.
  keptCompose.set({ comebacks: [], saves: [] });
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
  expect(await screen.findByRole("article", { name: "Reader" }, { timeout: 30_000 })).toBeTruthy();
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

test("the server row under search results adds what the servers find, each thread once", async () => {
  const asked: unknown[] = [];
  await show(unreadInbox, {
    search: () => [thread("s1", {}, 1)],
    "search.server": (p: unknown) => {
      asked.push(p);
      return { threads: [thread("s1", {}, 1), thread("o1", {}, 24 * 400), thread("o2", {}, 24 * 500)], failed: [], capped: false, localOnly: false };
    },
  });
  const box = screen.getByRole("searchbox", { name: "Search" });
  // A half-typed operator has no row.
  fireEvent.change(box, { target: { value: "from:" } });
  await vi.waitFor(() => expect(rows().map((r) => r.dataset.threadId)).toEqual(["s1"]));
  expect(screen.queryByRole("button", { name: "Search the server" })).toBeNull();
  fireEvent.change(box, { target: { value: "lunch " } });
  fireEvent.click(await screen.findByRole("button", { name: "Search the server" }));
  expect(await screen.findAllByText("Added 2 from the server.")).not.toHaveLength(0);
  expect(rows().map((r) => r.dataset.threadId)).toEqual(["s1", "o1", "o2"]);
  expect(asked).toEqual([{ q: "lunch" }]);
  expect(screen.queryByRole("button", { name: "Search the server" })).toBeNull();
});

test("Enter in the search box runs the server row when nothing local matched, and a new query starts a fresh row", async () => {
  let calls = 0;
  await show(unreadInbox, {
    search: () => [],
    "search.server": () => {
      calls++;
      return calls === 1
        ? Promise.reject(new Error("down"))
        : { threads: [], failed: ["Work"], capped: true, localOnly: false };
    },
  });
  const box = screen.getByRole("searchbox", { name: "Search" });
  fireEvent.change(box, { target: { value: "zebra" } });
  await screen.findByText("No mail matches “zebra”.");
  fireEvent.keyDown(box, { key: "Enter" });
  expect(await screen.findAllByText("Quillpost couldn't reach the mail server.")).not.toHaveLength(0);
  fireEvent.keyDown(box, { key: "Enter" });
  expect(
    await screen.findAllByText(
      "Nothing more on the server. Showing the newest matches; add a word or date to reach older ones. Couldn't reach Work.",
    ),
  ).not.toHaveLength(0);
  expect(screen.getByRole("button", { name: "Try again" })).toBeTruthy();
  fireEvent.change(box, { target: { value: "zebras" } });
  expect(await screen.findByRole("button", { name: "Search the server" })).toBeTruthy();
  expect(calls).toBe(2);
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
  const dialog = await screen.findByRole("dialog", { name: "Snooze" }, { timeout: 30_000 });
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

test("the account menu of Arrivals filters the list to one account and back", async () => {
  await show([thread("a1", { unread: 1 }), thread("w1", { unread: 1, account_id: 2, account_email: "ann@work.example" })]);
  await vi.waitFor(() => expect(rows()).toHaveLength(2));
  fireEvent.click(screen.getByRole("button", { name: "Account: All accounts" }));
  fireEvent.click(within(screen.getByRole("listbox", { name: "Account" })).getByRole("option", { name: "Work" }));
  await vi.waitFor(() => expect(rows().map((r) => r.dataset.threadId)).toEqual(["w1"]));
  expect(localStorage.getItem("quillpost.accountFilter")).toBe("2");
  expect(screen.queryByRole("listbox", { name: "Account" })).toBeNull();
  fireEvent.click(screen.getByRole("button", { name: "Account: Work" }));
  fireEvent.click(screen.getByRole("option", { name: "All accounts" }));
  await vi.waitFor(() => expect(rows()).toHaveLength(2));
  expect(localStorage.getItem("quillpost.accountFilter")).toBeNull();
});

test("without the rights the banner offers Reconnect; once granted it goes and the row actions appear", async () => {
  let granted = false;
  answerMount(sidecar, unreadInbox, {
    "auth.status": () => ({ account: "ann@example.com", accounts: [{ id: 1, email: "ann@example.com" }], canModify: granted, canSend: granted }),
    "auth.start": () => null,
  });
  render(<MailboxScreen canModify={false} canSend={false} />);
  await vi.waitFor(() => expect(rows()).toHaveLength(5));
  expect(screen.getByText("Reading, archiving and sending need extra permission.")).toBeTruthy();
  expect(screen.queryByRole("button", { name: "Compose" })).toBeNull();
  fireEvent.click(screen.getByRole("button", { name: "Reconnect" }));
  await vi.waitFor(() => expect(sidecar.callsOf("auth.status")).toBe(2));
  expect(screen.getByText("Reading, archiving and sending need extra permission.")).toBeTruthy();
  granted = true;
  fireEvent.click(screen.getByRole("button", { name: "Reconnect" }));
  await vi.waitFor(() => expect(screen.queryByText("Reading, archiving and sending need extra permission.")).toBeNull());
  expect(screen.getAllByRole("button", { name: "Compose" }).length).toBeGreaterThan(0);
});

test("in the Drafts view a click on a row opens a composer and leaves no row selected", async () => {
  // The composer with its editor is a big module: loaded before the screen
  // mounts, so the screen's timers do not run out while a busy machine loads it.
  await import("../composer/Composer");
  await show(unreadInbox, {
    "threads.byLabel": () => [thread("d1", { subject: "Half-written" })],
    "drafts.open": () => ({ messageId: "d1-m", accountId: 1, threadId: "d1", to: "ann@example.com", subject: "Half-written", html: "<p>So far</p>" }),
  });
  await vi.waitFor(() => expect(rows()).toHaveLength(5));
  fireEvent.click(within(screen.getByRole("navigation", { name: "Folders" })).getAllByRole("button", { name: "Drafts" })[0]!);
  await vi.waitFor(() => expect(rows().map((r) => r.dataset.threadId)).toEqual(["d1"]));
  fireEvent.click(within(rows()[0]!).getByText("Half-written"));
  const form = await screen.findByRole("form", { name: "New message" }, { timeout: 30_000 });
  expect(sidecar.calls.find((c) => c.method === "drafts.open")?.params).toEqual({ threadId: "d1" });
  expect((within(form).getByLabelText("Subject") as HTMLInputElement).value).toBe("Half-written");
  expect(selectedIds()).toEqual([]);
  expect(screen.queryByRole("article", { name: "Reader" })).toBeNull();
}, 120_000);

test("the refresh key checks for new mail and reloads a folder view even when nothing changed", async () => {
  await show(unreadInbox, {
    "threads.byLabel": () => [thread("f1")],
    "sync.incremental": () => ({ changed: 0, fullResync: false }),
    "calendar.replies": () => null,
    "offers.check": () => null,
  });
  await vi.waitFor(() => expect(rows()).toHaveLength(5));
  fireEvent.click(within(screen.getByRole("navigation", { name: "Folders" })).getAllByRole("button", { name: "Spam" })[0]!);
  await vi.waitFor(() => expect(rows().map((r) => r.dataset.threadId)).toEqual(["f1"]));
  const loads = sidecar.callsOf("threads.byLabel");
  act(() => void fireEvent.keyDown(window, { key: "N", shiftKey: true, ctrlKey: true }));
  await vi.waitFor(() => expect(sidecar.callsOf("sync.incremental")).toBe(1));
  await vi.waitFor(() => expect(sidecar.callsOf("threads.byLabel")).toBe(loads + 2));
  expect(sidecar.callsOf("threads.list")).toBe(1);
});

test("Save as view keeps the searched query as a smart folder under the name given", async () => {
  await show(unreadInbox, {
    search: () => [thread("s1")],
    "search.count": () => ({ count: 1 }),
    "smartFolders.create": (p) => ({ smartFolders: [{ id: "sf1", name: p!.name, query: p!.query }] }),
  });
  await vi.waitFor(() => expect(rows()).toHaveLength(5));
  fireEvent.change(screen.getByRole("searchbox", { name: "Search" }), { target: { value: "from:zorla " } });
  await vi.waitFor(() => expect(rows().map((r) => r.dataset.threadId)).toEqual(["s1"]));
  fireEvent.click(screen.getByRole("button", { name: "Save as view" }));
  const dialog = await screen.findByRole("dialog", { name: "New view" }, { timeout: 30_000 });
  await within(dialog).findByText("1 conversation match", {}, { timeout: 30_000 });
  fireEvent.change(within(dialog).getByRole("textbox", { name: "Name" }), { target: { value: " Zorla " } });
  fireEvent.click(within(dialog).getByRole("button", { name: "Create" }));
  await vi.waitFor(() => expect(sidecar.callsOf("smartFolders.create")).toBe(1));
  expect(sidecar.calls.find((c) => c.method === "smartFolders.create")!.params).toEqual({ name: "Zorla", query: "from:zorla" });
});

test("the palette opens by its key, goes where its entry says, and ? shows the shortcut list", async () => {
  await show(unreadInbox, { "snoozes.list": () => [thread("z1", { snoozed_until: testNow + 3_600_000 }, 1)] });
  await vi.waitFor(() => expect(rows()).toHaveLength(5));
  act(() => void fireEvent.keyDown(window, { key: "k", ctrlKey: true }));
  const input = await screen.findByPlaceholderText("Type a command or search…", {}, { timeout: 30_000 });
  fireEvent.change(input, { target: { value: "snoozed" } });
  fireEvent.keyDown(input, { key: "Enter" });
  await vi.waitFor(() => expect(rows().map((r) => r.dataset.threadId)).toEqual(["z1"]));
  expect(screen.queryByRole("dialog")).toBeNull();

  act(() => void fireEvent.keyDown(document.body, { key: "?", shiftKey: true }));
  const sheet = await screen.findByRole("dialog", {}, { timeout: 30_000 });
  expect(within(sheet).getByText("Open the command palette")).toBeTruthy();
});

test("the palette's New folder opens the rail's folder field for the first account", async () => {
  await show(unreadInbox);
  await vi.waitFor(() => expect(rows()).toHaveLength(5));
  expect(screen.queryByPlaceholderText("Folder name")).toBeNull();
  act(() => void fireEvent.keyDown(window, { key: "k", ctrlKey: true }));
  const input = await screen.findByPlaceholderText("Type a command or search…", {}, { timeout: 30_000 });
  fireEvent.change(input, { target: { value: "New folder" } });
  fireEvent.keyDown(input, { key: "Enter" });
  expect(await screen.findByPlaceholderText("Folder name")).toBeTruthy();
  expect(screen.queryByPlaceholderText("Type a command or search…")).toBeNull();
});

test("Escape closes the rail's context menu first, then clears the selection", async () => {
  await show(unreadInbox);
  await vi.waitFor(() => expect(rows()).toHaveLength(5));
  act(() => void fireEvent.keyDown(document.body, { key: "j" }));
  await vi.waitFor(() => expect(selectedIds()).toEqual(["pinned"]));
  fireEvent.contextMenu(within(screen.getByRole("navigation", { name: "Folders" })).getAllByRole("button", { name: /^Clients/ })[0]!);
  expect(screen.getByRole("menu")).toBeTruthy();
  act(() => void fireEvent.keyDown(document.body, { key: "Escape" }));
  await vi.waitFor(() => expect(screen.queryByRole("menu")).toBeNull());
  expect(selectedIds()).toEqual(["pinned"]);
  act(() => void fireEvent.keyDown(document.body, { key: "Escape" }));
  await vi.waitFor(() => expect(selectedIds()).toEqual([]));
});

test("while the first list is on its way no row is exposed; then its rows alone, and the rail's counts after their frame", async () => {
  localStorage.setItem("quillpost.layout", JSON.stringify({ railMode: "icons" }));
  let reply: (list: ThreadSummary[]) => void = () => {};
  answerMount(sidecar, [], { "threads.list": () => new Promise<ThreadSummary[]>((resolve) => (reply = resolve)) });
  render(<MailboxScreen canModify canSend />);
  await act(settle);
  expect(screen.getByText("Loading Arrivals…")).toBeTruthy();
  // No row is exposed (the day drawer's account choice has options of its own).
  expect(within(screen.getByRole("region", { name: "Threads" })).queryAllByRole("option")).toEqual([]);
  expect(headings()).toEqual([]);

  await act(async () => {
    reply([thread("a", { unread: 1 }), thread("b", { unread: 1 })]);
    await settle();
  });
  expect(rows().map((r) => r.dataset.threadId)).toEqual(["a", "b"]);
  expect(document.querySelectorAll("[data-thread-id]")).toHaveLength(2);
  expect(screen.queryByRole("button", { name: "Arrivals, 2 unread" })).toBeNull();
  await act(afterPaint);
  expect(screen.getByRole("button", { name: "Arrivals, 2 unread" })).toBeTruthy();
});

test("rows: category chips in the neutral style, none for an unknown id; the replied and forwarded marks carry tooltips", async () => {
  const inbox = [
    thread("r", { unread: 1, category: "receipts", responded: "replied" }),
    thread("c", { unread: 1, category: "clients", responded: "forwarded" }),
    thread("g", { unread: 1, category: "gone-away" }),
  ];
  await show(inbox, { "categories.list": () => [{ id: "clients", name: "Clients", color: "rose" }] });
  await vi.waitFor(() => expect(rows()).toHaveLength(3));
  const row = (id: string) => rows().find((r) => r.dataset.threadId === id)!;
  const neutral = ["border-neutral-500/25", "bg-neutral-500/10", "text-neutral-700", "dark:text-neutral-300"];
  const cases = [
    { id: "r", chip: "Receipts", mark: "You replied" },
    { id: "c", chip: "Clients", mark: "You forwarded this" },
    { id: "g", chip: null, mark: null },
  ];
  for (const c of cases) {
    const chips = [...row(c.id).querySelectorAll("span.rounded-full")].filter((s) => s.className.includes("neutral"));
    expect(chips.map((s) => s.textContent), c.id).toEqual(c.chip ? [c.chip] : []);
    for (const chip of chips) for (const cls of neutral) expect(chip.classList.contains(cls), cls).toBe(true);
    expect(row(c.id).textContent).not.toContain("gone-away");
    if (c.mark) {
      // Drawn twice: beside the date, and on the second line of a narrow row.
      for (const mark of within(row(c.id)).getAllByRole("img", { name: c.mark })) {
        expect(mark.getAttribute("title") ?? mark.getAttribute("data-tip")).toBe(c.mark);
      }
    }
  }
});

test("Settings open by their key and the rail's button, switch page on a show event, and close on Escape or a view change", async () => {
  await show(unreadInbox, { "mail.settings": () => ({ readOnArchive: false }), "threads.starred": () => [], "ai.usage": () => ({ lines: [] }) });
  await vi.waitFor(() => expect(rows()).toHaveLength(5));
  const settingsTab = () => screen.queryByRole("tab", { selected: true })?.textContent;
  act(() => void fireEvent.keyDown(window, { key: ",", ctrlKey: true }));
  await vi.waitFor(() => expect(settingsTab()).toBe("General"), { timeout: 30_000 });
  expect(sidecar.callsOf("auth.status")).toBeGreaterThanOrEqual(2);

  act(() => void window.dispatchEvent(new CustomEvent("quillpost:show", { detail: "settings/ai" })));
  expect(settingsTab()).toBe("AI");
  act(() => void fireEvent.keyDown(document.body, { key: "Escape" }));
  expect(settingsTab()).toBeUndefined();

  fireEvent.click(within(screen.getByRole("navigation", { name: "Folders" })).getByRole("button", { name: /^Settings/ }));
  await vi.waitFor(() => expect(settingsTab()).toBe("General"));
  // The page asked for before was forgotten when Settings closed.
  act(() => void window.dispatchEvent(new CustomEvent("quillpost:show", { detail: "view/starred" })));
  expect(settingsTab()).toBeUndefined();
});

test("show events go where their two parts say, and other places change nothing", async () => {
  Element.prototype.scrollTo = () => {};
  const calendars = () => ({ events: [], accounts: [{ accountId: 1, provider: "gmail", state: "ready" }] });
  await show(unreadInbox, {
    "threads.starred": () => [],
    "threads.byLabel": () => [],
    "calendar.cached": calendars,
    "calendar.events": calendars,
    "calendar.lists": () => ({ calendars: [] }),
  });
  await vi.waitFor(() => expect(rows()).toHaveLength(5));
  const listName = () => within(screen.getByRole("region", { name: "Threads" })).getByRole("listbox").getAttribute("aria-label");
  const showAt = (detail: string) => act(() => void window.dispatchEvent(new CustomEvent("quillpost:show", { detail })));
  for (const [detail, title] of [
    ["view/inbox", "Inbox"],
    ["view/sent", "Sent"],
    ["view/starred", "Starred"],
    ["view/snoozed", "Snoozed"],
    ["view/arrivals", "Arrivals"],
  ] as const) {
    showAt(detail);
    await vi.waitFor(() => expect(listName()).toBe(title));
  }
  for (const detail of ["view/drafts", "calendar/month", "settings/wallpaper", "help/keys"]) showAt(detail);
  expect(listName()).toBe("Arrivals");
  expect(screen.queryByRole("tab", { selected: true })).toBeNull();
  expect(screen.queryByRole("complementary", { name: "My day" })).toBeNull();

  showAt("calendar/day");
  expect(await screen.findByRole("complementary", { name: "My day" })).toBeTruthy();
  showAt("calendar/week");
  expect(screen.getByTestId("week-page")).toBeTruthy();
});

test("while a key button of Settings waits, Escape and j stay with it; then Escape closes Settings", async () => {
  await show(unreadInbox, { "mail.settings": () => ({ readOnArchive: false }) });
  await vi.waitFor(() => expect(rows()).toHaveLength(5));
  act(() => void window.dispatchEvent(new CustomEvent("quillpost:show", { detail: "settings/shortcuts" })));
  const keyButton = await screen.findByRole("button", { name: "Change the keys for Archive" }, { timeout: 30_000 });
  fireEvent.click(keyButton);
  act(() => void fireEvent.keyDown(keyButton, { key: "Escape" }));
  expect(screen.getByRole("tab", { name: "Shortcuts", selected: true })).toBeTruthy();
  fireEvent.click(keyButton);
  act(() => void fireEvent.keyDown(keyButton, { key: "j" }));
  expect(selectedIds()).toEqual([]);
  expect(keyButton.textContent).toBe("J");
  act(() => void fireEvent.keyDown(keyButton, { key: "Escape" }));
  expect(screen.queryByRole("tab", { name: "Shortcuts" })).toBeNull();
});

test("the thread menu archives a row behind the undo window; the undo key brings it back untold", async () => {
  await show(unreadInbox, { "thread.archive": () => null });
  await vi.waitFor(() => expect(rows()).toHaveLength(5));
  fireEvent.contextMenu(rows()[2]!);
  const menu = screen.getByRole("menu");
  expect(within(menu).getByRole("menuitem", { name: "Mark as read" })).toBeTruthy();
  fireEvent.click(within(menu).getByRole("menuitem", { name: "Archive" }));
  expect(screen.queryByRole("menu")).toBeNull();
  expect(rows().map((r) => r.dataset.threadId)).toEqual(["pinned", "t1", "y1", "e1"]);
  expect(screen.getByRole("button", { name: "Undo" })).toBeTruthy();
  act(() => void fireEvent.keyDown(window, { key: "z", ctrlKey: true }));
  expect(rows()).toHaveLength(5);
  expect(screen.getByText("Undone")).toBeTruthy();
  expect(sidecar.callsOf("thread.archive")).toBe(0);
});

test("fired follow-ups show above the rows of Arrivals, not while searching; Done clears one", async () => {
  const fired = { threadId: "t1", subject: "Any news?", to: "Bob", sentAt: testNow - 86_400_000, firedAt: testNow };
  let list = [fired];
  await show(unreadInbox, {
    "reminders.list": () => list,
    "reminders.clear": () => {
      list = [];
      return null;
    },
  });
  const strip = await screen.findByRole("list", { name: "No reply yet" });
  expect(strip.textContent).toContain("Any news?");
  expect(strip.textContent).toContain("No reply yet · to Bob · sent");
  fireEvent.click(within(strip).getByRole("button", { name: "Done" }));
  await vi.waitFor(() => expect(screen.queryByRole("list", { name: "No reply yet" })).toBeNull());
  expect(sidecar.calls.filter((c) => c.method === "reminders.clear").map((c) => c.params)).toEqual([{ threadId: "t1" }]);
});

test("a new event sent because the day panel closed during its countdown reports a failure in the banner", async () => {
  localStorage.setItem("quillpost.dayPanel", "1");
  // jsdom has no scrolling; the day grid scrolls to its first hour.
  Element.prototype.scrollTo = () => {};
  const calendars = () => ({ events: [], accounts: [{ accountId: 1, provider: "gmail", state: "ready" }] });
  await show(unreadInbox, {
    "calendar.cached": calendars,
    "calendar.events": calendars,
    "calendar.create": () => {
      throw new Error("This account has no calendar to add events to.");
    },
  });
  const panel = await screen.findByRole("region", { name: "Day" });
  fireEvent.click(await within(panel).findByRole("button", { name: "New event" }));
  const form = within(panel).getByRole("region", { name: "New event" });
  fireEvent.change(within(form).getByLabelText("Title"), { target: { value: "Dentist" } });
  fireEvent.click(within(form).getByRole("button", { name: "Save" }));
  expect(within(panel).getByText(/^Adding the event in 10s$/)).toBeTruthy();
  fireEvent.click(within(panel).getByRole("button", { name: /^Close/ }));
  await vi.waitFor(() => expect(screen.queryByRole("region", { name: "Day" })).toBeNull());
  expect(sidecar.callsOf("calendar.create")).toBe(1);
  expect((await screen.findByRole("alert")).textContent).toContain("Couldn't add the event: This account has no calendar to add events to.");
});

test("the palette's event from an email opens the day panel on a new event with the thread's subject and people", async () => {
  // jsdom has no scrolling; the day grid scrolls to its first hour.
  Element.prototype.scrollTo = () => {};
  const calendars = () => ({ events: [], accounts: [{ accountId: 1, provider: "gmail", state: "ready" }] });
  await show(unreadInbox, {
    "calendar.cached": calendars,
    "calendar.events": calendars,
    "thread.people": () => ({ subject: "Pinned note", people: [{ email: "ann@example.com", name: "Ann Lee" }], accountId: 1 }),
  });
  await vi.waitFor(() => expect(rows()).toHaveLength(5));
  expect(screen.queryByRole("region", { name: "Day" })).toBeNull();
  act(() => void fireEvent.keyDown(window, { key: "j" }));
  expect(selectedIds()).toEqual(["pinned"]);
  act(() => void fireEvent.keyDown(window, { key: "k", ctrlKey: true }));
  const input = await screen.findByPlaceholderText("Type a command or search…", {}, { timeout: 30_000 });
  fireEvent.change(input, { target: { value: "Make an event from this email" } });
  fireEvent.keyDown(input, { key: "Enter" });

  const panel = await screen.findByRole("region", { name: "Day" }, { timeout: 30_000 });
  const form = await within(panel).findByRole("region", { name: "New event" }, { timeout: 30_000 });
  expect((within(form).getByLabelText("Title") as HTMLInputElement).value).toBe("Pinned note");
  expect(form.textContent).toContain("Ann Lee");
  expect(within(form).getByRole("button", { name: "Save and invite" })).toBeTruthy();
  expect(sidecar.calls.filter((c) => c.method === "thread.people").map((c) => c.params)).toEqual([{ threadId: "pinned" }]);
});

test("an event from an email whose people cannot be read shows why and leaves the day panel closed", async () => {
  await show(unreadInbox, {
    "thread.people": () => {
      throw new Error("This thread is no longer here.");
    },
  });
  await vi.waitFor(() => expect(rows()).toHaveLength(5));
  act(() => void fireEvent.keyDown(window, { key: "j" }));
  act(() => void fireEvent.keyDown(window, { key: "k", ctrlKey: true }));
  const input = await screen.findByPlaceholderText("Type a command or search…", {}, { timeout: 30_000 });
  fireEvent.change(input, { target: { value: "Make an event from this email" } });
  fireEvent.keyDown(input, { key: "Enter" });
  expect((await screen.findByRole("alert")).textContent).toContain("This thread is no longer here.");
  expect(screen.queryByRole("region", { name: "Day" })).toBeNull();
});
