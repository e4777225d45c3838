// @vitest-environment node
import { describe, expect, test } from "vitest";
import {
  acceptCompletion,
  completeLastWord,
  dateHint,
  operatorSpans,
  searchFilterRows,
  suggestionRequest,
  usableSearchExamples,
} from "./searchLanguage";

const values = { categoryIds: ["receipts", "needs-reply"], senders: ["zorla@park.example", "Zoe Hart"] };

describe("completeLastWord", () => {
  test.each([
    // query, cycle, suffix, accepted query, count, index
    ["a", 0, "fter:", "after:", 2, 0],
    ["a", 1, "ccount:", "account:", 2, 1],
    ["a", 2, "fter:", "after:", 2, 0],
    ["From", 0, ":", "From:", 1, 0],
    ["is:un", 0, "read", "is:unread ", 1, 0],
    ["invoice is:r", 0, "ead", "invoice is:read ", 1, 0],
    ["HAS:att", 0, "achment", "has:attachment ", 1, 0],
    ["type:x", 1, "lsx", "type:xlsx ", 2, 1],
    ["category:n", 0, "eeds-reply", "category:needs-reply ", 1, 0],
    ["after:last-m", 0, "onth", "after:last-month ", 1, 0],
    ["from:z", 1, "oe Hart", "from:Zoe Hart ", 2, 1],
    ["su", 0, "bject:", "subject:", 1, 0],
  ])("%s (cycle %i)", (query, cycle, suffix, accepted, count, index) => {
    const c = completeLastWord(query, cycle, values)!;
    expect(c).toMatchObject({ suffix, count, index });
    expect(acceptCompletion(query, c)).toBe(accepted);
  });

  test.each([
    ["", "nothing typed"],
    ["is:unread ", "ends with a space"],
    ["xyz", "no operator starts so"],
    ["-category:rec", "a negated operator"],
    ["subject:inv", "an operator without values"],
    ["is:unread", "the value is complete"],
    ["is:", "no value typed yet"],
    ["category:r", "categories off"],
  ])("none for %j (%s)", (query) => {
    const off = query === "category:r" ? { ...values, categoryIds: [] } : values;
    expect(completeLastWord(query, 0, off)).toBeNull();
  });

  test("a date operator without a value shows a hint that accepts nothing", () => {
    const c = completeLastWord("after:", 0, values)!;
    expect(c).toMatchObject({ suffix: dateHint, accept: "", count: 1 });
  });
});

test.each([
  ["from:", null],
  ["from:a", { field: "from", prefix: "a" }],
  ["From:a", null],
  ["is:unread to:ma", { field: "to", prefix: "ma" }],
  ["xfrom:a", null],
  ["from:a ", null],
  ["from:ann@ex.com", { field: "from", prefix: "ann@ex.com" }],
])("suggestions for %j", (query, wanted) => {
  expect(suggestionRequest(query)).toEqual(wanted);
});

test("operators are drawn with their colon wherever they stand, case ignored", () => {
  expect(operatorSpans("From:ann -category:x note:y")).toEqual([
    { text: "From:", operator: true },
    { text: "ann -", operator: false },
    { text: "category:", operator: true },
    { text: "x note:y", operator: false },
  ]);
});

test("without categories the category filter row and examples are left out", () => {
  expect(searchFilterRows([]).map((r) => r.token)).not.toContain("category:");
  expect(searchFilterRows(["receipts"]).map((r) => r.token)).toContain("category:");
  expect(usableSearchExamples([]).some((e) => e.includes("category:"))).toBe(false);
});
