import { expect, test } from "vitest";
import type { Folder } from "../api";
import { buildFolderTree } from "./folderTree";

const folder = (id: string, name: string, delimiter?: string): Folder => ({ id, name, delimiter, accountId: 1 });
const shape = (rows: ReturnType<typeof buildFolderTree>) => rows.map((r) => `${"  ".repeat(r.depth)}${r.leaf}`);

test("a missing middle level is skipped: A/B/C sits under A as B/C", () => {
  const rows = buildFolderTree([folder("a", "A", "/"), folder("abc", "A/B/C", "/")], () => false);
  expect(shape(rows)).toEqual(["A", "  B/C"]);
});

test("names compare exactly: Work.2024.Q1 goes under Work, work.2024 stays on top", () => {
  const rows = buildFolderTree(
    [folder("w", "Work", "."), folder("w24", "work.2024", "."), folder("q1", "Work.2024.Q1", ".")],
    () => false,
  );
  expect(shape(rows)).toEqual(["Work", "  2024.Q1", "work.2024"]);
});

test("without a delimiter a folder is always on top, slashes and all", () => {
  for (const delimiter of [undefined, ""]) {
    const rows = buildFolderTree([folder("a", "A", delimiter), folder("ab", "A/B", delimiter)], () => false);
    expect(shape(rows)).toEqual(["A", "A/B"]);
  }
});

test("siblings sort by the locale, ignoring case and accents", () => {
  const rows = buildFolderTree([folder("b", "beta"), folder("e", "Émile"), folder("a", "Alpha")], () => false);
  expect(shape(rows)).toEqual(["Alpha", "beta", "Émile"]);
});

test("a folded parent keeps every descendant but leaves out its children's rows", () => {
  const folders = [folder("t", "Travel", "/"), folder("l", "Travel/Lisbon", "/"), folder("o", "Travel/Lisbon/Old", "/"), folder("x", "Taxes", "/")];
  const rows = buildFolderTree(folders, (f) => f.id === "t");
  expect(shape(rows)).toEqual(["Taxes", "Travel"]);
  const travel = rows.find((r) => r.folder.id === "t")!;
  expect(travel.hasChildren).toBe(true);
  expect(travel.descendants.map((f) => f.id)).toEqual(["l", "o"]);
  expect(shape(buildFolderTree(folders, () => false))).toEqual(["Taxes", "Travel", "  Lisbon", "    Old"]);
});
