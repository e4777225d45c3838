// @vitest-environment node
import { expect, test } from "vitest";
import { thread } from "./testFixtures";
import { serverRowOnEnter, serverRowShown } from "./searchBox";

const some = [thread("a")];

test.each([
  ["results for what the box says", { loadedList: some, searchText: "invoice", lastSearch: "invoice" }, true],
  ["no results for it, also", { loadedList: [], searchText: "invoice", lastSearch: "invoice" }, true],
  ["still loading", { loadedList: null, searchText: "invoice", lastSearch: "invoice" }, false],
  ["the box changed since the results came", { loadedList: some, searchText: "invoices", lastSearch: "invoice" }, false],
  ["a half-typed operator", { loadedList: some, searchText: "from: ", lastSearch: "from: " }, false],
  ["an empty box", { loadedList: some, searchText: "  ", lastSearch: "  " }, false],
])("the server row under %s: %s", (_, list, shown) => {
  expect(serverRowShown(list)).toBe(shown);
});

test.each([
  ["nothing shown for what the box says", { shown: [], searchText: "x", lastSearch: "x" }, true],
  ["rows shown", { shown: some, searchText: "x", lastSearch: "x" }, false],
  ["the answer for the box still on its way", { shown: [], searchText: "xy", lastSearch: "x" }, false],
  ["an empty box", { shown: [], searchText: "", lastSearch: "" }, false],
])("Enter in the box with %s runs the server row: %s", (_, list, runs) => {
  expect(serverRowOnEnter({ loadedList: list.shown, ...list })).toBe(runs);
});
