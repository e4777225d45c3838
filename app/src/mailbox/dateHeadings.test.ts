import { expect, test } from "vitest";
import { startOfDay } from "../core/dates";
import { dateHeadings } from "./dateHeadings";
import { testNow, thread } from "./testFixtures";

const today = startOfDay(testNow);
const h = (id: string, hoursAgo: number, pinned = false) => thread(id, { pinned: pinned ? 1 : 0 }, hoursAgo);

test("a pinned thread on top gets no heading; the first of today starts Today", () => {
  const headings = dateHeadings([h("pin", 500, true), h("a", 1), h("b", 2), h("y", 24)], today);
  expect(headings.map((x) => [x.index, x.group, x.end])).toEqual([
    [1, "today", 3],
    [3, "yesterday", 4],
  ]);
});

test("each group is headed once, at most four, and an out-of-order thread repeats none", () => {
  const headings = dateHeadings(
    [h("t", 1), h("w", 24 * 3), h("t2", 2), h("y", 24), h("e", 24 * 30), h("w2", 24 * 4), h("e2", 24 * 40)],
    today,
  );
  expect(headings.map((x) => [x.index, x.group])).toEqual([
    [0, "today"],
    [1, "week"],
    [4, "earlier"],
  ]);
  expect(headings.at(-1)!.end).toBe(7);
});

test("an empty list has none", () => {
  expect(dateHeadings([], today)).toEqual([]);
});
