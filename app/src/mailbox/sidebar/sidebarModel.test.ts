import { describe, expect, test } from "vitest";
import type { Folder } from "../api";
import { thread, twoAccounts } from "../testFixtures";
import { droppedSectionOrder, orderSections, sidebarModel, switchSections, type SidebarInput } from "./sidebarModel";

const folders: Folder[] = [
  { id: "L1", name: "Work", delimiter: "/", accountId: 1 },
  { id: "L2", name: "Work/Portfolio", delimiter: "/", accountId: 1 },
  { id: "L3", name: "Work/Portfolio/2025", delimiter: "/", accountId: 1 },
  { id: "C", name: "Clients", delimiter: ".", accountId: 2 },
];

function input(patch: Partial<SidebarInput> = {}): SidebarInput {
  return {
    view: { kind: "inbox" },
    inboxCache: [],
    folders,
    categories: [],
    smartFolders: [],
    accounts: twoAccounts,
    folderCounts: { "1:L1": 2, "1:L2": 3, "1:L3": 4, "1:SPAM": 1, "2:SPAM": 2 },
    snoozedCount: 0,
    aiSort: false,
    accountFilter: null,
    sectionOrder: [],
    foldedFolders: new Set(),
    collapsedFolders: new Set(),
    ...patch,
  };
}

const folderCounts = (model: ReturnType<typeof sidebarModel>, accountId = 1) =>
  model.accounts.find((s) => s.account.id === accountId)!.folders.map((f) => [f.label, f.count]);

test("a folded parent counts its own and its descendants' unread mail; unfolded only its own", () => {
  expect(folderCounts(sidebarModel(input()))).toEqual([
    ["Work", 2],
    ["Portfolio", 3],
    ["2025", 4],
  ]);
  expect(folderCounts(sidebarModel(input({ foldedFolders: new Set(["1:L2"]) })))).toEqual([
    ["Work", 2],
    ["Portfolio", 7],
  ]);
  expect(folderCounts(sidebarModel(input({ foldedFolders: new Set(["1:L1"]) })))).toEqual([["Work", 9]]);
});

test("a hidden account shows the sum of its folders' counts; Spam sums over the accounts", () => {
  const model = sidebarModel(input({ collapsedFolders: new Set([1]) }));
  const gmail = model.accounts.find((s) => s.account.id === 1)!;
  expect(gmail.hidden).toBe(true);
  expect(gmail.hiddenCount).toBe(9);
  expect(model.mail.find((e) => e.key === "SPAM")!.count).toBe(3);
  expect(gmail.system.find((e) => e.key === "spam")!.count).toBe(1);
  // A sum of 0 shows no count.
  expect(sidebarModel(input({ folderCounts: {} })).mail.find((e) => e.key === "SPAM")!.count).toBeUndefined();
});

describe("the views section", () => {
  test("without smart folders and AI sorting it is absent, from the rail and from the switch menu", () => {
    const model = sidebarModel(input({ inboxCache: [thread("n", { category: "newsletters" })] }));
    expect(model.views.shown).toBe(false);
    expect(model.order).not.toContain("views");
    const views = switchSections(model, () => {}).find((s) => s.key === "views")!;
    expect(views.items).toEqual([]);
  });

  test("a built-in category shows only while the inbox cache holds one of its threads", () => {
    const smartFolders = [{ id: "s", name: "Clients", query: "from:acme", icon: "briefcase" }];
    const withNews = sidebarModel(
      input({ smartFolders, inboxCache: [thread("n1", { category: "newsletters", unread: 1 }), thread("n2", { category: "newsletters" })] }),
    );
    expect(withNews.views.builtIn.map((e) => [e.label, e.count])).toEqual([["Newsletters", 1]]);
    expect(withNews.views.unread).toBe(1);
    const without = sidebarModel(input({ smartFolders, inboxCache: [thread("x")] }));
    expect(without.views.builtIn).toEqual([]);
  });

  test("the user's categories show only with AI sorting on", () => {
    const categories = [{ id: "travel", name: "Travel", icon: "plane" }];
    expect(sidebarModel(input({ categories })).views.custom).toEqual([]);
    const on = sidebarModel(input({ categories, aiSort: true }));
    expect(on.views.shown).toBe(true);
    expect(on.views.custom.map((e) => e.label)).toEqual(["Travel"]);
  });
});

describe("section order", () => {
  test("stored keys first in their order, then the rest in the natural order", () => {
    expect(orderSections(["mail", "views", "account:1", "account:2"], ["account:2", "gone", "mail"])).toEqual([
      "account:2",
      "mail",
      "views",
      "account:1",
    ]);
  });

  test("a drop on the lower half goes after the target; a hidden account keeps its place at the end", () => {
    const shown = ["mail", "views", "account:1"];
    const stored = ["account:2", "mail", "views", "account:1"];
    expect(droppedSectionOrder(shown, stored, "mail", "account:1", true)).toEqual(["views", "account:1", "mail", "account:2"]);
    expect(droppedSectionOrder(shown, stored, "account:1", "mail", false)).toEqual(["account:1", "mail", "views", "account:2"]);
  });

  test("with an account filter, the filtered account and the current view's account are shown", () => {
    const model = sidebarModel(input({ accountFilter: 1 }));
    expect(model.accounts.map((s) => s.account.id)).toEqual([1]);
    const inClients = sidebarModel(input({ accountFilter: 1, view: { kind: "label", id: "C", name: "Clients" } }));
    expect(inClients.accounts.map((s) => s.account.id)).toEqual([1, 2]);
  });

  test("without accounts one pseudo account named Folders holds every folder", () => {
    const model = sidebarModel(input({ accounts: [] }));
    expect(model.accounts).toHaveLength(1);
    expect(model.accounts[0]!.account).toMatchObject({ id: 1, name: "Folders", email: "", pseudo: true });
    expect(model.accounts[0]!.inbox).toBeNull();
    expect(model.accounts[0]!.folders.map((f) => f.label)).toEqual(["Clients", "Work", "Portfolio", "2025"]);
  });
});

test("the switch menu: Arrivals and Inbox, Mail, then each account with its folders flat under their full names", () => {
  const sections = switchSections(sidebarModel(input({ sectionOrder: ["account:2"] })), () => {});
  expect(sections.map((s) => [s.key, s.title])).toEqual([
    ["top", undefined],
    ["mail", "Mail"],
    ["views", "Views"],
    ["account-2", "Work"],
    ["account-1", "ann@example.com"],
  ]);
  expect(sections[1]!.items.map((i) => i.key)).toEqual(["starred", "sent", "snoozed", "DRAFT", "SPAM", "TRASH"]);
  expect(sections[4]!.items.map((i) => i.label)).toEqual([
    "Inbox",
    "Sent",
    "Drafts",
    "Spam",
    "Trash",
    "Work",
    "Work/Portfolio",
    "Work/Portfolio/2025",
  ]);
  expect(sections[4]!.items.map((i) => i.key).slice(0, 5)).toEqual(["inbox", "sent", "draft", "spam", "trash"]);
});

test("active entries follow the view: a category outside Arrivals, an account's system folder", () => {
  const categories = sidebarModel(
    input({ view: { kind: "category", id: "receipts" }, smartFolders: [{ id: "s", name: "S", query: "q" }], inboxCache: [thread("r", { category: "receipts" })] }),
  );
  expect(categories.views.builtIn[0]!.active).toBe(true);
  expect(categories.top[0]!.active).toBe(false);
  const inArrivals = sidebarModel(input({ view: { kind: "category", id: "receipts", inArrivals: true }, inboxCache: [thread("r", { category: "receipts" })] }));
  expect(inArrivals.top[0]!.active).toBe(true);
  const sent = sidebarModel(input({ view: { kind: "system", id: "SENT", name: "Sent", accountId: 2 } }));
  expect(sent.mail.find((e) => e.key === "sent")!.active).toBe(false);
  expect(sent.accounts.find((s) => s.account.id === 2)!.system[0]!.active).toBe(true);
});
