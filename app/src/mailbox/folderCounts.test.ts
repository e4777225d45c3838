import { expect, test } from "vitest";
import { adjustedFolderCounts, type CountChange } from "./folderCounts";
import { thread } from "./testFixtures";
import type { View } from "./views";

const work: View = { kind: "label", id: "Work", name: "Work" };
const unread = thread("u", { unread: 1 });
const read = thread("r");

test.each<[string, View, CountChange, Record<string, number>]>([
  ["reading an unread thread in a folder takes one", work, "read", { "1:Work": 4, "1:SPAM": 1 }],
  ["leaving a folder takes the unread one", work, "leave", { "1:Work": 4, "1:SPAM": 1 }],
  ["moving into another folder adds there", work, { into: "Bills" }, { "1:Work": 4, "1:SPAM": 1, "1:Bills": 1 }],
  ["moving into Spam from the inbox adds to Spam only", { kind: "inbox" }, { into: "SPAM" }, { "1:Work": 5, "1:SPAM": 2 }],
  ["in the Spam view reading counts on SPAM", { kind: "system", id: "SPAM", name: "Spam" }, "read", { "1:Work": 5, "1:SPAM": 0 }],
])("%s", (_name, view, change, expected) => {
  expect(adjustedFolderCounts({ "1:Work": 5, "1:SPAM": 1 }, view, [unread, read], change, 1)).toEqual(expected);
});

test("undoing restores, and a count never goes below 0", () => {
  const counts = { "1:Work": 0 };
  const taken = adjustedFolderCounts(counts, work, [unread], "leave", 1);
  expect(taken).toEqual({ "1:Work": 0 });
  expect(adjustedFolderCounts({ "1:Work": 2 }, work, [read], "unread", -1)).toEqual({ "1:Work": 1 });
  // Nothing to change: the same object.
  expect(adjustedFolderCounts(counts, { kind: "starred" }, [unread], "read", 1)).toBe(counts);
});
