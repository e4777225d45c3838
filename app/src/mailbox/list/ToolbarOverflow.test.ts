import { expect, test } from "vitest";
import { fittingActions } from "./ToolbarOverflow";

// Buttons of 60 px with 4 px gaps; the "More actions" button needs 32 px while actions remain.
test.each([
  ["everything fits: no room kept for More actions after the last", [60, 60, 60], 188, 3],
  ["one pixel short: the last goes to the menu, with room for More actions", [60, 60, 60], 187, 2],
  ["the first alone does not fit beside More actions", [60, 60], 91, 0],
  ["wide enough for the first and More actions", [60, 60], 92, 1],
  ["no actions", [], 10, 0],
])("%s", (_name, widths, width, fit) => {
  expect(fittingActions(widths, width)).toBe(fit);
});
