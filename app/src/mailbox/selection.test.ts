import { describe, expect, test } from "vitest";
import {
  indexInUnreadList,
  keepShownChecked,
  markActionsFor,
  noneChecked,
  reanchorSelection,
  toggleChecked,
  type SelectionAnchor,
} from "./selection";
import { thread } from "./testFixtures";

const list = (...ids: string[]) => ids.map((id) => thread(id));

describe("reanchorSelection", () => {
  test.each<[string, number, SelectionAnchor, string[], ReturnType<typeof reanchorSelection>]>([
    ["the user moved: a new anchor at the index", 2, { index: 1, id: "b" }, ["a", "b", "c"], { selected: 2, anchor: { index: 2, id: "c" } }],
    ["same thread at the index: no change", 1, { index: 1, id: "b" }, ["a", "b", "c"], null],
    ["nothing selected: no change", -1, { index: -1, id: null }, ["a"], null],
    ["new mail above: the selection follows its thread", 1, { index: 1, id: "b" }, ["n", "a", "b"], { selected: 2, anchor: { index: 2, id: "b" } }],
    ["the thread is gone: the index stays, on the thread that took its place", 1, { index: 1, id: "b" }, ["a", "c"], { selected: 1, anchor: { index: 1, id: "c" } }],
    ["gone at the end: the index stays, on nothing", 1, { index: 1, id: "b" }, ["a"], { selected: 1, anchor: { index: 1, id: null } }],
  ])("%s", (_name, selected, anchor, ids, expected) => {
    expect(reanchorSelection(selected, anchor, list(...ids))).toEqual(expected);
  });
});

test("indexInUnreadList counts only what stays in an unread-only list", () => {
  const shown = [thread("a", { unread: 1 }), thread("kept"), thread("p", { pinned: 1 }), thread("x", { unread: 1 })];
  expect(indexInUnreadList(shown, "x")).toBe(2);
  expect(indexInUnreadList(shown, "nope")).toBe(-1);
});

test("markActionsFor offers read when any is unread and unread when any is read", () => {
  expect(markActionsFor([])).toEqual({ read: true, unread: true });
  expect(markActionsFor([thread("a", { unread: 1 })])).toEqual({ read: true, unread: false });
  expect(markActionsFor([thread("a"), thread("b", { unread: 1 })])).toEqual({ read: true, unread: true });
});

describe("checking threads", () => {
  const shown = list("a", "b", "c", "d", "e");

  test("a plain toggle adds and removes and moves the range anchor", () => {
    let c = toggleChecked(noneChecked, shown, 1, false, -1);
    expect([...c.ids]).toEqual(["b"]);
    c = toggleChecked(c, shown, 1, false, -1);
    expect([...c.ids]).toEqual([]);
    expect(c.rangeAnchor).toBe("b");
  });

  test("a range runs from the range anchor and only adds", () => {
    let c = toggleChecked(noneChecked, shown, 3, false, -1);
    c = toggleChecked(c, shown, 1, false, -1);
    c = toggleChecked(c, shown, 3, true, -1); // from b to d: d was checked and stays
    expect([...c.ids].sort()).toEqual(["b", "c", "d"]);
    expect(c.rangeAnchor).toBe("d");
  });

  test("without an anchor shown the range runs from the selected row, else the row toggles", () => {
    const fromSelected = toggleChecked({ ids: new Set(), rangeAnchor: "gone" }, shown, 4, true, 2);
    expect([...fromSelected.ids].sort()).toEqual(["c", "d", "e"]);
    const alone = toggleChecked(noneChecked, shown, 4, true, -1);
    expect([...alone.ids]).toEqual(["e"]);
  });

  test("threads no longer shown leave the set with the range anchor", () => {
    const c = keepShownChecked({ ids: new Set(["a", "c"]), rangeAnchor: "c" }, list("a", "b"));
    expect([...c.ids]).toEqual(["a"]);
    expect(c.rangeAnchor).toBeNull();
    const same = { ids: new Set(["a"]), rangeAnchor: "a" };
    expect(keepShownChecked(same, list("a", "b"))).toBe(same);
  });
});
