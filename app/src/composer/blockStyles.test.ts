// @vitest-environment node
import { expect, test } from "vitest";
import { matchesSlashQuery, slashItems } from "./blockStyles";

const matching = (query: string) => slashItems.filter((item) => matchesSlashQuery(item, query)).map((item) => item.id);

test.each([
  ["", slashItems.map((item) => item.id)],
  ["h2", ["h2"]],
  ["H2", ["h2"]],
  ["meet", ["schedule"]],
  ["bulletl", ["bullet"]],
  ["ol", ["numbered"]],
  ["code", ["code"]],
  ["pre", ["code"]],
  ["text", ["text"]],
  ["free", ["schedule"]],
  ["zzz", []],
])("/%s offers %j", (query, ids) => {
  expect(matching(query)).toEqual(ids);
});
