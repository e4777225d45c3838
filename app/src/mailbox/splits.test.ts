import { expect, test } from "vitest";
import { inboxSplits } from "./splits";
import { thread } from "./testFixtures";
import type { View } from "./views";

const cache = [
  thread("n1", { category: "newsletters", unread: 1 }),
  thread("n2", { category: "newsletters" }),
  thread("r1", { category: "receipts", account_id: 2 }),
  thread("t1", { category: "travel", unread: 1 }),
  thread("x", { unread: 1 }),
];

const splits = (view: View, more: Partial<Parameters<typeof inboxSplits>[0]> = {}) =>
  inboxSplits({ view, inboxCache: cache, categories: [{ id: "travel", name: "Travel" }], aiSort: false, accountFilter: null, unreadOnly: false, ...more }).map(
    (s) => [s.label, s.count],
  );

test("Arrivals: All, then the built-in categories with unread mail; custom ones only with AI sorting", () => {
  expect(splits({ kind: "inbox" })).toEqual([
    ["All", 3],
    ["Newsletters", 1],
  ]);
  expect(splits({ kind: "inbox" }, { aiSort: true })).toEqual([
    ["All", 3],
    ["Newsletters", 1],
    ["Travel", 1],
  ]);
});

test("the current category stays even without unread mail", () => {
  expect(splits({ kind: "category", id: "receipts", inArrivals: true })).toEqual([
    ["All", 3],
    ["Newsletters", 1],
    ["Receipts", 0],
  ]);
});

test("the Inbox with unread-only off counts threads to offer a category, and keeps its own kind", () => {
  const result = inboxSplits({ view: { kind: "mailbox" }, inboxCache: cache, categories: [], aiSort: false, accountFilter: null, unreadOnly: false });
  expect(result.map((s) => s.view)).toEqual([
    { kind: "mailbox" },
    { kind: "mailbox", category: "newsletters" },
    { kind: "mailbox", category: "receipts" },
  ]);
});

test("an account view counts its own account, the others the filtered account", () => {
  expect(splits({ kind: "account", accountId: 2 })).toEqual([
    ["All", 0],
    ["Receipts", 0],
  ]);
  expect(splits({ kind: "inbox" }, { accountFilter: 2 })).toEqual([["All", 0]]);
});
