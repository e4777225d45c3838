import { describe, expect, it } from "vitest";
import { firstHeadingExtraPx, headingExtraPx, revealOffset, rowEstimate } from "./ThreadList";

describe("revealOffset", () => {
  // A 400 px pane whose sticky header takes the top 40 px.
  const view = (offset: number) => ({ offset, height: 400 });
  const header = 40;

  it.each([
    ["a row fully in view stays put", 100, 144, 0, null],
    ["a row under the header scrolls to just below it", 120, 164, 100, 80],
    ["a row above the view scrolls to just below the header", 300, 344, 500, 260],
    ["a row below the view scrolls so its end is the view's end", 420, 464, 0, 64],
    ["a row taller than the view shows its start", 500, 1000, 0, 460],
    ["a row taller than the view that fills it stays put", 100, 1000, 200, null],
    ["never scrolls above the top", 0, 44, 10, 0],
  ])("%s", (_name, start, end, offset, expected) => {
    expect(revealOffset(start, end, view(offset), header)).toBe(expected);
  });
});

describe("rowEstimate", () => {
  it("adds the heading's height, and less above the first heading", () => {
    expect(rowEstimate(5, false)).toBe(44);
    expect(rowEstimate(5, true)).toBe(44 + headingExtraPx);
    expect(rowEstimate(0, true)).toBe(44 + firstHeadingExtraPx);
    expect(rowEstimate(3, true, 60)).toBe(60 + headingExtraPx);
  });
});
