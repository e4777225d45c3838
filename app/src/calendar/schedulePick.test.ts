// @vitest-environment node
import { expect, test } from "vitest";
import { blockBox, clickRange, dragRange, mondayOf, pickAnchor, timeAtY } from "./schedulePick";

const day = new Date(2025, 2, 12).getTime();
const at = (h: number, m = 0) => new Date(2025, 2, 12, h, m).getTime();
const early = at(0) - 1;

test("a click at 14:07 with 45 minutes picks 14:00–14:45; near midnight it is cut at the day's end", () => {
  expect(clickRange(pickAnchor(at(14, 7), early), 45, day)).toEqual({ start: at(14), end: at(14, 45) });
  expect(clickRange(pickAnchor(at(23, 40), early), 60, day)).toEqual({ start: at(23, 30), end: day + 24 * 3_600_000 });
});

test("a press in the past starts at the next quarter hour from now", () => {
  expect(pickAnchor(at(9), at(10, 2))).toBe(at(10, 15));
});

test("dragging down or up keeps the anchor's quarter hour", () => {
  const anchor = pickAnchor(at(15), early);
  expect(dragRange(anchor, at(13, 30), day, early)).toEqual({ start: at(13, 30), end: at(15, 15) });
  expect(dragRange(anchor, at(16, 20), day, early)).toEqual({ start: at(15), end: at(16, 15) });
  expect(dragRange(anchor, at(15, 2), day, early)).toEqual({ start: at(15), end: at(15, 15) });
  // Upwards it stops at now's next quarter hour.
  expect(dragRange(anchor, at(9), day, at(12, 5))).toEqual({ start: at(12, 15), end: at(15, 15) });
});

test("grid geometry: heights to times, blocks clipped to the day, the week's Monday", () => {
  expect(timeAtY(day, 300)).toBe(at(7, 30));
  expect(blockBox({ start: at(10), end: at(10, 30) }, day, 16)).toEqual({ top: 401, height: 18 });
  expect(blockBox({ start: at(10), end: at(10, 5) }, day, 16).height).toBe(16);
  expect(blockBox({ start: day - 3_600_000, end: at(1) }, day, 14)).toEqual({ top: 1, height: 38 });
  expect(new Date(mondayOf(at(15))).getDay()).toBe(1);
  expect(mondayOf(at(15))).toBe(new Date(2025, 2, 10).getTime());
});
