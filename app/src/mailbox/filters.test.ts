import { describe, expect, test } from "vitest";
import type { ThreadSummary } from "./api";
import { accountFilterInForce, shownThreads, unreadOnlyInForce, type FilterFlags } from "./filters";
import { thread, twoAccounts } from "./testFixtures";
import type { View } from "./views";

const off: FilterFlags = { unreadOnly: false, viewsUnreadOnly: false, attachmentsOnly: false, accountFilter: null };

// a: unread, account 1, newsletters, attachment; b: read, account 2, newsletters;
// c: read pinned, account 1; d: unread, account 2, receipts, attachment; e: read, account 1 (kept while open).
const list: ThreadSummary[] = [
  thread("a", { unread: 1, category: "newsletters", attachment: true }),
  thread("b", { account_id: 2, category: "newsletters" }),
  thread("c", { pinned: 1 }),
  thread("d", { unread: 1, account_id: 2, category: "receipts", attachment: true }),
  thread("e"),
];

const ids = (view: View, flags: Partial<FilterFlags> = {}, searchText = "", kept: string[] = [], hidden: string[] = []) =>
  shownThreads({
    loadedList: list,
    hiddenThreadIds: new Set(hidden),
    view,
    searchText,
    keptReadIds: new Set(kept),
    flags: { ...off, ...flags },
    accounts: twoAccounts,
  }).map((t) => t.id);

describe("the shown list", () => {
  test.each<[string, View, Partial<FilterFlags>, string, string[], string[]]>([
    ["Arrivals is unread-only: unread, pinned and kept", { kind: "inbox" }, {}, "", ["e"], ["a", "c", "d", "e"]],
    ["Arrivals with the account filter", { kind: "inbox" }, { accountFilter: 2 }, "", [], ["d"]],
    ["Arrivals with a filter for an account that is gone shows all", { kind: "inbox" }, { accountFilter: 9 }, "", [], ["a", "c", "d"]],
    ["Arrivals category keeps its category", { kind: "category", id: "newsletters", inArrivals: true }, {}, "", [], ["a"]],
    ["category outside Arrivals with its own switch off", { kind: "category", id: "newsletters" }, {}, "", [], ["a", "b"]],
    ["category outside Arrivals with its switch on", { kind: "category", id: "newsletters" }, { viewsUnreadOnly: true }, "", [], ["a"]],
    ["Inbox ignores unread-only while it is off", { kind: "mailbox" }, {}, "", [], ["a", "b", "c", "d", "e"]],
    ["Inbox: account filter, unread-only and attachments together", { kind: "mailbox" }, { accountFilter: 1, unreadOnly: true, attachmentsOnly: true }, "", [], ["a"]],
    ["account view scopes to its account, ignores the filter", { kind: "account", accountId: 2 }, { accountFilter: 1 }, "", [], ["b", "d"]],
    ["account view with a category", { kind: "account", accountId: 2, category: "receipts" }, {}, "", [], ["d"]],
    ["Sent ignores attachments-only and unread-only", { kind: "system", id: "SENT", name: "Sent" }, { attachmentsOnly: true, unreadOnly: true }, "", [], ["a", "b", "c", "d", "e"]],
    ["a label view takes attachments-only", { kind: "label", id: "L", name: "L" }, { attachmentsOnly: true }, "", [], ["a", "d"]],
    ["search text takes the list unchanged", { kind: "inbox" }, { accountFilter: 1, attachmentsOnly: true }, "  x ", [], ["a", "b", "c", "d", "e"]],
  ])("%s", (_name, view, flags, search, kept, expected) => {
    expect(ids(view, flags, search, kept)).toEqual(expected);
  });

  test("threads waiting in an undo window are left out, also from search results", () => {
    expect(ids({ kind: "mailbox" }, {}, "", [], ["b"])).toEqual(["a", "c", "d", "e"]);
    expect(ids({ kind: "inbox" }, {}, "word", [], ["a"])).toEqual(["b", "c", "d", "e"]);
  });

  test("spaces alone are no search text", () => {
    expect(unreadOnlyInForce({ kind: "inbox" }, "   ", off)).toBe(true);
    expect(unreadOnlyInForce({ kind: "starred" }, "", { ...off, unreadOnly: true })).toBe(false);
  });

  test("with one account a stored filter is not in force", () => {
    expect(accountFilterInForce(1, [twoAccounts[0]!])).toBeNull();
    expect(accountFilterInForce(2, twoAccounts)).toBe(2);
  });
});
