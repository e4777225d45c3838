// @vitest-environment node
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { formatClock } from "../core/dates";
import { calendarEvent, setTestTimeZone } from "./testEvents";
import {
  blockTimeText,
  creationRange,
  fitBlockLines,
  gridOffset,
  gridTime,
  halfHourAt,
  layoutDayBlocks,
  lineClampStyle,
  overlapColumns,
  type GridItem,
} from "./timeGrid";

let restoreZone: () => void;
beforeAll(() => {
  restoreZone = setTestTimeZone("Europe/Stockholm");
});
afterAll(() => restoreZone());

// Local times on 10 March 2025 (and the next day for hours past 24).
const day = () => new Date(2025, 2, 10).getTime();
const at = (h: number, m = 0) => new Date(2025, 2, 10, h, m).getTime();
const item = (key: string, from: [number, number?], to: [number, number?]): GridItem => ({
  key,
  title: key,
  start: at(...from),
  end: at(...to),
});

describe("layoutDayBlocks", () => {
  test.each([
    {
      name: "a chain of overlaps is one cluster; a later event starts another",
      items: [item("a", [9], [10]), item("b", [9, 30], [11]), item("c", [10, 30], [11, 30]), item("d", [11, 30], [12])],
      want: { a: [0, 2], b: [1, 2], c: [0, 2], d: [0, 1] },
    },
    {
      name: "at equal starts the longer takes column 0",
      items: [item("short", [9], [9, 30]), item("long", [9], [11])],
      want: { long: [0, 2], short: [1, 2] },
    },
    {
      name: "an event that ends as another starts does not overlap it",
      items: [item("a", [9], [10]), item("b", [10], [11])],
      want: { a: [0, 1], b: [0, 1] },
    },
  ])("$name", ({ items, want }) => {
    const blocks = layoutDayBlocks(items, day());
    expect(Object.fromEntries(blocks.map((b) => [b.key, [b.column, b.columns]]))).toEqual(want);
    // The earliest block comes first.
    expect(blocks.map((b) => b.start)).toEqual([...blocks.map((b) => b.start)].sort((x, y) => x - y));
  });

  test("a crowded day: each block takes the lowest column its running neighbours leave free", () => {
    // Clusters of dozens at one hour, long and short, equal starts and ends,
    // zero-length ones: a fixed pseudo-random day.
    let seed = 7;
    const next = (n: number) => (seed = (seed * 1_103_515_245 + 12_345) % 2_147_483_648) % n;
    const items = Array.from({ length: 400 }, (_, i) => {
      const start = at(8 + next(10), next(4) * 15);
      return { key: `e${i}`, title: "e", start, end: start + next(9) * 15 * 60_000 };
    });
    const blocks = layoutDayBlocks(items, day());
    expect(blocks).toHaveLength(400);
    let cluster: typeof blocks = [];
    let clusterEnd = -Infinity;
    const checkCluster = () => {
      const columns = Math.max(...cluster.map((b) => b.column)) + 1;
      for (const b of cluster) expect(b.columns).toBe(columns);
    };
    blocks.forEach((block, i) => {
      if (cluster.length > 0 && block.start >= clusterEnd) {
        checkCluster();
        cluster = [];
      }
      const running = new Set(blocks.slice(0, i).filter((b) => b.end > block.start && cluster.includes(b)).map((b) => b.column));
      let lowest = 0;
      while (running.has(lowest)) lowest++;
      expect(block.column).toBe(lowest);
      cluster.push(block);
      clusterEnd = Math.max(clusterEnd, block.end);
    });
    checkCluster();
  });

  test("positions: 44 px an hour, at least 20 px, clipped to the day on both sides", () => {
    const [late] = layoutDayBlocks([item("late", [22], [26])], day());
    expect(late).toMatchObject({ top: 22 * 44, height: 2 * 44, end: at(24) });
    const [early] = layoutDayBlocks([{ ...item("late", [22], [26]), start: at(-2) }], day());
    expect(early).toMatchObject({ top: 0, start: day(), height: 22 * 44 + 2 * 44 });
    const next = new Date(2025, 2, 11).getTime();
    expect(layoutDayBlocks([item("late", [22], [26])], next)[0]).toMatchObject({ top: 0, height: 2 * 44 });
    const [zero] = layoutDayBlocks([item("zero", [9], [9])], day());
    expect(zero).toMatchObject({ top: 9 * 44, height: 20 });
    // One that ends at the day's start, or starts at its end, is not in it.
    expect(layoutDayBlocks([item("before", [-1], [0]), item("after", [24], [25])], day())).toEqual([]);
  });

  test("on the day the clocks go forward a block sits on its own hour's line", () => {
    const change = new Date(2025, 2, 30).getTime();
    const start = new Date(2025, 2, 30, 10).getTime();
    const [block] = layoutDayBlocks([{ key: "k", title: "k", start, end: start + 3_600_000 }], change);
    expect(block).toMatchObject({ top: 10 * 44, height: 44 });
    expect(gridTime(10 * 44, change)).toBe(start);
    expect(gridTime(24 * 44, change)).toBe(new Date(2025, 2, 31).getTime());
    expect(gridOffset(start, change)).toBe(10 * 44);
  });
});

test("overlapColumns answers in the given order", () => {
  const ranges = [item("c", [10, 30], [11, 30]), item("a", [9], [10]), item("b", [9, 30], [11]), item("d", [11, 30], [12])];
  expect(overlapColumns(ranges)).toEqual([
    { column: 0, columns: 2 },
    { column: 0, columns: 2 },
    { column: 1, columns: 2 },
    { column: 0, columns: 1 },
  ]);
});

test.each([
  // drawn height (the laid-out height less 2 px) → title lines, time line
  { minutes: 15, drawn: 18, titleLines: 1, time: false },
  { minutes: 30, drawn: 20, titleLines: 1, time: false },
  { minutes: 45, drawn: 31, titleLines: 1, time: false },
  { minutes: 60, drawn: 42, titleLines: 1, time: true },
  { minutes: 120, drawn: 86, titleLines: 4, time: true },
])("a $minutes-minute block ($drawn px) shows $titleLines title line(s), time $time", ({ minutes, drawn, titleLines, time }) => {
  const [block] = layoutDayBlocks([{ key: "k", title: "k", start: at(9), end: at(9) + minutes * 60_000 }], day());
  expect(block!.height - 2).toBe(drawn);
  expect(fitBlockLines(drawn)).toEqual({ titleLines, time });
});

test("lineClampStyle cuts one line with an ellipsis and clamps more", () => {
  expect(lineClampStyle(1)).toMatchObject({ whiteSpace: "nowrap", textOverflow: "ellipsis" });
  expect(lineClampStyle(3)).toMatchObject({ WebkitLineClamp: 3, overflowWrap: "anywhere" });
});

test("blockTimeText shows an event's own times, not the clipped ones", () => {
  const event = calendarEvent({ start: "2025-03-09T22:00:00+01:00", end: "2025-03-10T02:00:00+01:00" });
  const [block] = layoutDayBlocks([{ key: "e", title: "e", start: at(-2), end: at(2), event }], day());
  expect(block!.start).toBe(day());
  expect(blockTimeText(block!)).toBe(`${formatClock(at(-2))}–${formatClock(at(2))}`);
  expect(blockTimeText({ start: at(9), end: at(9, 30) })).toBe(`${formatClock(at(9))}–${formatClock(at(9, 30))}`);
});

describe("the creation gesture", () => {
  test.each([
    { name: "upwards from 10:07 to 9:20", anchor: [10, 7], current: [9, 20], want: [[9, 15], [10, 15]] },
    { name: "downwards from 14:40 to 16:05", anchor: [14, 40], current: [16, 5], want: [[14, 30], [16, 0]] },
    { name: "a few minutes: at least a quarter hour", anchor: [9, 0], current: [9, 5], want: [[9, 0], [9, 15]] },
    { name: "below the column stops at midnight", anchor: [23, 0], current: [26, 0], want: [[23, 0], [24, 0]] },
  ])("$name", ({ anchor, current, want }) => {
    const px = ([h, m]: number[]) => (h! + m! / 60) * 44;
    expect(creationRange(px(anchor), px(current), day())).toEqual({
      start: at(want[0]![0]!, want[0]![1]),
      end: at(want[1]![0]!, want[1]![1]),
    });
  });

  test("a click gives the half hour under the pointer", () => {
    expect(halfHourAt((14 + 40 / 60) * 44, day())).toBe(at(14, 30));
    expect(halfHourAt((16 + 10 / 60) * 44, day())).toBe(at(16, 0));
  });
});
