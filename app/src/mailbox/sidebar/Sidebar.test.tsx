import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { act, cleanup, createEvent, fireEvent, render, screen, within } from "@testing-library/react";
import type { FakeSidecar } from "../../core/sidecar/fakeSidecar";
import {
  collapsedFoldersStore,
  collapsedSectionsStore,
  foldedFoldersStore,
  layoutStore,
  rowPrefsStore,
  sectionOrderStore,
} from "../../core/preferences";

vi.mock("../../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../../core/sidecar/client")>();
  const { FakeSidecar } = await import("../../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const { sidecar: realSidecar } = await import("../../core/sidecar");
const sidecar = realSidecar as unknown as FakeSidecar;
const { MailboxScreen } = await import("../MailboxScreen");
const { afterPaint, answerMount, settle, testNow, thread } = await import("../testFixtures");
type Folder = import("../api").Folder;

const folders: Folder[] = [
  { id: "Label_1", name: "Projects", accountId: 1, delimiter: "/" },
  { id: "Label_2", name: "Projects/Portfolio", accountId: 1, delimiter: "/" },
  { id: "Clients", name: "Clients", accountId: 2, delimiter: "." },
];

const stores = [sectionOrderStore, collapsedSectionsStore, collapsedFoldersStore, foldedFoldersStore, layoutStore, rowPrefsStore];

beforeEach(() => {
  Object.defineProperty(HTMLElement.prototype, "clientHeight", { configurable: true, get: () => 800 });
  Object.defineProperty(HTMLElement.prototype, "clientWidth", { configurable: true, get: () => 1000 });
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(testNow);
  sidecar.reset();
  sidecar.setConn("connected");
  localStorage.clear();
  for (const store of stores) store.reload();
});

afterEach(() => {
  cleanup();
  Reflect.deleteProperty(HTMLElement.prototype, "clientHeight");
  Reflect.deleteProperty(HTMLElement.prototype, "clientWidth");
  vi.useRealTimers();
  expect(sidecar.unexpected).toEqual([]);
});

async function show(more: Parameters<typeof answerMount>[2] = {}) {
  answerMount(sidecar, [thread("t1", { unread: 1 }), thread("n1", { category: "newsletters", unread: 1 })], {
    "labels.list": () => folders,
    "labels.unread": () => [],
    ...more,
  });
  render(<MailboxScreen canModify canSend />);
  await screen.findByRole("listbox", { name: "Arrivals" });
  await act(afterPaint);
  return within(screen.getByRole("navigation", { name: "Folders" }));
}

const paramsOf = (method: string) => sidecar.calls.filter((c) => c.method === method).map((c) => c.params);

test("renaming a nested folder sends its parent path and the new leaf; a blank leaf renames nothing", async () => {
  const rail = await show({
    "labels.rename": (p) => ({ labels: folders.map((f) => (f.id === p!.id ? { ...f, name: String(p!.name) } : f)) }),
  });
  fireEvent.contextMenu(rail.getByRole("button", { name: "Portfolio" }));
  fireEvent.click(screen.getByRole("menuitem", { name: "Rename" }));
  const input = rail.getByRole("textbox", { name: "Folder name" });
  expect((input as HTMLInputElement).value).toBe("Portfolio");
  fireEvent.change(input, { target: { value: "   " } });
  fireEvent.keyDown(input, { key: "Enter" });
  await act(settle);
  expect(paramsOf("labels.rename")).toEqual([]);
  expect(rail.queryByRole("textbox", { name: "Folder name" })).toBeNull();

  fireEvent.contextMenu(rail.getByRole("button", { name: "Portfolio" }));
  fireEvent.click(screen.getByRole("menuitem", { name: "Rename" }));
  const again = rail.getByRole("textbox", { name: "Folder name" });
  fireEvent.change(again, { target: { value: " Cases " } });
  fireEvent.keyDown(again, { key: "Enter" });
  // Leaving the field after Enter sends nothing more.
  fireEvent.blur(again);
  await act(settle);
  expect(paramsOf("labels.rename")).toEqual([{ id: "Label_2", name: "Projects/Cases", accountId: 1 }]);
  expect(rail.getByRole("button", { name: "Cases" })).toBeTruthy();
});

test("deleting the open folder shows Arrivals at once, before the sidecar answers", async () => {
  let answer: (value: unknown) => void = () => {};
  const rail = await show({
    "threads.byLabel": () => [thread("w1")],
    "labels.delete": () => new Promise((resolve) => (answer = resolve)),
  });
  fireEvent.click(rail.getByRole("button", { name: "Projects" }));
  await screen.findByRole("listbox", { name: "Projects" });
  fireEvent.contextMenu(rail.getByRole("button", { name: "Projects" }));
  fireEvent.click(screen.getByRole("menuitem", { name: "Delete" }));
  const dialog = await screen.findByRole("dialog");
  expect(within(dialog).getByText('Delete "Projects"?')).toBeTruthy();
  expect(
    within(dialog).getByText("The folder is removed from Gmail and taken off every message it was on. The messages themselves stay."),
  ).toBeTruthy();
  fireEvent.click(within(dialog).getByRole("button", { name: "Delete" }));
  await screen.findByRole("listbox", { name: "Arrivals" });
  expect(paramsOf("labels.delete")).toEqual([{ id: "Label_1", accountId: 1 }]);
  await act(async () => {
    answer({ labels: folders.filter((f) => f.id !== "Label_1") });
    await settle();
  });
  expect(rail.queryByRole("button", { name: "Projects" })).toBeNull();
  // The folder below it stands alone now, under its full name.
  expect(rail.getByRole("button", { name: "Projects/Portfolio" })).toBeTruthy();
});

test("a new view with an operator in its description is a smart folder; plain words make a category", async () => {
  const rail = await show({
    "ai.status": () => ({ enabled: { sort: true, ask: false, rules: false, translate: false } }),
    "smartFolders.create": (p) => ({ smartFolders: [{ id: "sf-z", name: p!.name, query: p!.query, icon: p!.icon }] }),
    "categories.create": (p) => ({ categories: [{ id: "bills", name: p!.name, icon: p!.icon }], id: "bills" }),
    // A new category is followed by the offer to sort mail again; nothing to sort here.
    "ai.resortEstimate": () => ({ threads: 0, calls: 0, inputTokens: 0, outputTokens: 0, costUsd: 0, model: "m" }),
  });
  const create = async (name: string, description: string) => {
    fireEvent.click(rail.getByRole("button", { name: "New view" }));
    fireEvent.change(rail.getByRole("textbox", { name: "View name" }), { target: { value: name } });
    const about = rail.getByRole("textbox", { name: "What belongs here" });
    expect(about.getAttribute("placeholder")).toMatch(/^What belongs here\? For example /);
    fireEvent.change(about, { target: { value: description } });
    fireEvent.keyDown(about, { key: "Enter" });
    await act(settle);
  };
  await create("Zorla", " from:zorla is:unread ");
  expect(paramsOf("smartFolders.create")).toEqual([{ name: "Zorla", query: "from:zorla is:unread", icon: "tag" }]);
  expect(rail.getByRole("button", { name: "Zorla" })).toBeTruthy();
  await create("Bills", "bills from suppliers");
  expect(paramsOf("categories.create")).toEqual([{ name: "Bills", description: "bills from suppliers", color: "stone", icon: "tag" }]);
  expect(rail.getByRole("button", { name: "Bills" })).toBeTruthy();
  expect(rail.queryByRole("textbox", { name: "View name" })).toBeNull();
});

function dataTransfer() {
  const data = new Map<string, string>();
  return {
    setData: (type: string, value: string) => data.set(type, value),
    getData: (type: string) => data.get(type) ?? "",
    get types() {
      return [...data.keys()];
    },
    dropEffect: "none",
    effectAllowed: "all",
  };
}

// jsdom lays nothing out: every box is empty, so any pointer below 0 is on a lower half.
function drag(target: Element, type: "dragStart" | "dragOver" | "drop" | "dragEnd", transfer: object, clientY = 10) {
  const event = createEvent[type](target, { dataTransfer: transfer });
  Object.defineProperty(event, "clientY", { value: clientY });
  fireEvent(target, event);
}

test("a section dropped on the lower half of another moves after it, and the order is stored", async () => {
  const rail = await show();
  const mailHeader = rail.getByRole("button", { name: "Mail" }).parentElement!;
  expect(mailHeader.getAttribute("title")).toBe("Drag to move this section");
  const target = document.querySelector('[data-section="account:2"]')!;
  const transfer = dataTransfer();
  drag(mailHeader, "dragStart", transfer);
  expect(transfer.getData("application/x-quillpost-section")).toBe("mail");
  drag(target, "dragOver", transfer);
  drag(target, "drop", transfer);
  expect(sectionOrderStore.get()).toEqual(["account:1", "account:2", "mail"]);
  expect([...document.querySelectorAll("[data-section]")].map((s) => s.getAttribute("data-section"))).toEqual([
    "account:1",
    "account:2",
    "mail",
  ]);
});

test("a section drop from elsewhere (no drag started in the rail) changes nothing", async () => {
  await show();
  const target = document.querySelector('[data-section="account:2"]')!;
  const foreign = dataTransfer();
  foreign.setData("application/x-quillpost-section", "mail");
  drag(target, "dragOver", foreign);
  drag(target, "drop", foreign);
  expect(sectionOrderStore.get()).toEqual([]);
  expect(localStorage.getItem("quillpost.sectionOrder")).toBeNull();
});

test("folding: the views header shows its unread sum while folded; a parent folder's chevron folds its children", async () => {
  const rail = await show({ "smartFolders.list": () => [{ id: "s", name: "Clients view", query: "from:acme", icon: "briefcase" }] });
  fireEvent.click(rail.getByRole("button", { name: "Views" }));
  expect(collapsedSectionsStore.get()).toEqual(["views"]);
  expect(rail.getByRole("button", { name: /^Views/ }).textContent).toBe("Views1");
  expect(rail.queryByRole("button", { name: "Clients view" })).toBeNull();

  fireEvent.click(rail.getByRole("button", { name: "Hide the folders in Projects" }));
  expect(foldedFoldersStore.get()).toEqual(["1:Label_1"]);
  expect(rail.queryByRole("button", { name: "Portfolio" })).toBeNull();
  expect(rail.getByRole("button", { name: "Show the folders in Projects" }).getAttribute("aria-expanded")).toBe("false");
});

test("the compact rail: no account sections, lines for headers, dots for counts", async () => {
  localStorage.setItem("quillpost.layout", JSON.stringify({ railMode: "icons" }));
  const rail = await show();
  expect(document.querySelector('[data-section^="account:"]')).toBeNull();
  expect(rail.queryByRole("button", { name: "Mail" })).toBeNull();
  const arrivals = rail.getByRole("button", { name: "Arrivals, 2 unread" });
  expect(arrivals.getAttribute("data-tip") ?? arrivals.getAttribute("title")).toBe("Arrivals (2)");
  expect(rail.getByRole("button", { name: "Starred" })).toBeTruthy();
});

test("while threads are dragged, folders take them; Arrivals only when it may", async () => {
  const { Mailbox } = await import("../model/Mailbox");
  const { Sidebar } = await import("./Sidebar");
  const { sidebarModel } = await import("./sidebarModel");
  const box = new Mailbox({ canModify: true, canSend: true });
  const model = sidebarModel({
    view: { kind: "label", id: "Label_1", name: "Projects" },
    inboxCache: [],
    folders,
    categories: [],
    smartFolders: [],
    accounts: [{ id: 1, email: "ann@example.com" }],
    folderCounts: {},
    snoozedCount: null,
    aiSort: false,
    accountFilter: null,
    sectionOrder: [],
    foldedFolders: new Set(),
    collapsedFolders: new Set(),
  });
  const onDropOnFolder = vi.fn();
  const onDropOnArrivals = vi.fn();
  const props = {
    box,
    model,
    canSend: true,
    aiSort: false,
    expandRail: () => {},
    onOpen: () => {},
    onCompose: () => {},
    onPrompt: () => {},
    onDropOnFolder,
    onDropOnArrivals,
  };
  const { rerender } = render(<Sidebar {...props} draggedThreads={["t1", "t2"]} arrivalsAcceptsDrop={false} />);
  const transfer = dataTransfer();
  const portfolio = screen.getByRole("button", { name: "Portfolio" }).parentElement!;
  drag(portfolio, "dragOver", transfer);
  expect(portfolio.className).toContain("ring-accent");
  drag(portfolio, "drop", transfer);
  expect(onDropOnFolder).toHaveBeenCalledWith("Label_2", 1);
  expect(portfolio.className).not.toContain("ring-accent");

  // Threads of another account: the folder is no drop target.
  rerender(<Sidebar {...props} draggedThreads={["t1", "t2"]} arrivalsAcceptsDrop={false} folderAcceptsDrop={(account) => account === 2} />);
  drag(portfolio, "drop", transfer);
  expect(onDropOnFolder).toHaveBeenCalledTimes(1);
  rerender(<Sidebar {...props} draggedThreads={["t1", "t2"]} arrivalsAcceptsDrop={false} />);

  const arrivals = screen.getByRole("button", { name: "Arrivals" }).parentElement!;
  drag(arrivals, "drop", transfer);
  expect(onDropOnArrivals).not.toHaveBeenCalled();
  rerender(<Sidebar {...props} draggedThreads={["t1"]} arrivalsAcceptsDrop />);
  drag(arrivals, "drop", transfer);
  expect(onDropOnArrivals).toHaveBeenCalledTimes(1);

  // Nothing dragged: no drop target at all.
  rerender(<Sidebar {...props} draggedThreads={[]} arrivalsAcceptsDrop />);
  drag(portfolio, "drop", transfer);
  expect(onDropOnFolder).toHaveBeenCalledTimes(1);
});
