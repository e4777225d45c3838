// @vitest-environment node
import { describe, expect, test } from "vitest";
import {
  moveChoice,
  offeredExamples,
  ruleActionSummary,
  ruleQueryHelp,
  runNotice,
  savedActions,
  withMoveChoice,
  type RuleActions,
} from "./rules";

const categories = [{ id: "news", label: "Newsletters" }];

test.each<[RuleActions, string]>([
  [{}, ""],
  [{ markRead: true, archive: true, category: "news" }, "Mark read, file under Newsletters, skip the inbox"],
  [{ category: "gone" }, "File under gone"],
  [{ star: true, tag: "Bills", moveTo: "Receipts", archive: true }, "Star, tag Bills, move to Receipts"],
  // Trash wins over any other move.
  [{ trash: true, moveTo: "Receipts", archive: true }, "Move to Trash"],
])("summary of %j", (actions, line) => {
  expect(ruleActionSummary(actions, categories)).toBe(line);
});

test.each([
  [{ threads: 0, errors: [] }, "Nothing in the inbox matched.", null],
  [{ threads: 1, errors: [] }, "Applied to 1 conversation.", null],
  [{ threads: 12, errors: [] }, "Applied to 12 conversations.", null],
  [{ threads: 2, errors: ["Receipts: there is no folder \"Bills\" in a@b.co"] }, "Applied to 2 conversations.", 'there is no folder "Bills" in a@b.co'],
  [{ threads: 0, errors: ["the account may not change mail"] }, "Nothing in the inbox matched.", "the account may not change mail"],
  // Only a leading label is dropped; a colon without a space after it stays.
  [{ threads: 0, errors: ["at 10:30 nothing ran"] }, "Nothing in the inbox matched.", "at 10:30 nothing ran"],
])("run answer %j", (run, notice, error) => {
  expect(runNotice(run)).toEqual({ notice, error });
});

describe("the move choice", () => {
  test.each<[RuleActions, string, RuleActions]>([
    [{ moveTo: "Bills", markRead: true }, "trash", { trash: true, markRead: true }],
    [{ trash: true }, "folder:Bills", { moveTo: "Bills" }],
    [{ moveTo: "Bills" }, "archive", { archive: true }],
    [{ archive: true, trash: true, moveTo: "X", star: true }, "", { star: true }],
    [{}, "folder:Folder: with colon", { moveTo: "Folder: with colon" }],
  ])("%j choosing %s", (before, choice, after) => {
    expect(withMoveChoice(before, choice)).toEqual(after);
    expect(moveChoice(after)).toBe(choice);
  });
});

test("a Spam rule saves only Mark read and Move to Trash", () => {
  const actions = { markRead: true, star: true, category: "news", tag: "x", moveTo: "Bills" };
  expect(savedActions({ name: "", query: "", mailbox: "spam", actions })).toEqual({ markRead: true });
  expect(savedActions({ name: "", query: "", mailbox: "inbox", actions })).toBe(actions);
});

test("without categories no example uses them", () => {
  expect(offeredExamples(false).some((e) => e.query.includes("category:"))).toBe(false);
  expect(offeredExamples(true).some((e) => e.query.includes("category:"))).toBe(true);
});

test.each([
  [null, false, false, true, true, "The search grammar from ⌘F: from:, to:, subject:, has:attachment, category:, free text."],
  [null, false, false, false, true, "The search grammar from ⌘F: from:, to:, subject:, has:attachment, free text."],
  [null, false, false, false, false, "The search grammar from Ctrl+F: from:, to:, subject:, has:attachment, free text."],
  [{ valid: false, count: 0 }, false, false, true, true, "Add a condition, for example from:news@deals.shop.example."],
  [{ valid: true, count: 1 }, true, true, true, true, "Empty: everything in Spam, 1 conversation now. Spam is checked every hour."],
  [{ valid: true, count: 3 }, true, false, true, true, "Matches 3 conversations in Spam now. Spam is checked every hour."],
  [{ valid: true, count: 0 }, false, false, true, true, "Matches 0 conversations in the inbox now. New mail is checked at each fetch."],
])("query help for %j, spam %s, empty %s, categories %s, mac %s", (preview, spam, empty, cats, mac, help) => {
  expect(ruleQueryHelp(preview, spam, empty, cats, mac)).toBe(help);
});
