import { describe, expect, test } from "vitest";
import {
  arrangePanes,
  composeFractionAfterDrag,
  dayDrawerShown,
  effectiveRailMode,
  inviteKey,
  listFractionAfterDrag,
  nextRailMode,
  railDragStep,
  startRailDrag,
  toggledDayDrawer,
  type PaneSituation,
  type RailDrag,
} from "./layout";

describe("the rail drag", () => {
  // Each row: the drag's steps from the start, and where it stands after each.
  const rows: { name: string; from: ["full" | "icons" | "hidden", number]; steps: [number, string, number, number][] }[] = [
    {
      name: "full below 100 px turns to icons with the width of before the drag, and back past 100 px",
      from: ["full", 220],
      // dx, mode, tracked, foldersWidth
      steps: [
        [-60, "full", 160, 160],
        [-50, "full", 110, 150],
        [-20, "icons", 48, 220],
        [30, "icons", 78, 220],
        [30, "full", 220, 220],
        [15, "full", 235, 235],
      ],
    },
    {
      name: "icons below 16 px hide, and back above 32 px",
      from: ["icons", 190],
      steps: [
        [-30, "icons", 18, 190],
        [-3, "hidden", 0, 190],
        [20, "hidden", 20, 190],
        [13, "icons", 48, 190],
      ],
    },
    {
      name: "the full width stops at 340 px and never reads below 150 px",
      from: ["full", 300],
      steps: [
        [80, "full", 340, 340],
        [20, "full", 340, 340],
        [-200, "full", 140, 150],
      ],
    },
    {
      name: "a hidden rail dragged right walks through icons to full",
      from: ["hidden", 200],
      steps: [
        [33, "icons", 48, 200],
        [60, "full", 200, 200],
      ],
    },
  ];
  test.each(rows)("$name", ({ from, steps }) => {
    let drag: RailDrag = startRailDrag(from[0], from[1]);
    for (const [dx, mode, tracked, width] of steps) {
      drag = railDragStep(drag, dx);
      expect({ mode: drag.mode, tracked: drag.tracked, foldersWidth: drag.foldersWidth }).toEqual({
        mode,
        tracked,
        foldersWidth: width,
      });
    }
  });
});

test.each([
  // stored, narrow, chosen while narrow → effective
  ["full", false, null, "full"],
  ["icons", false, "full", "icons"],
  ["full", true, null, "icons"],
  ["icons", true, null, "icons"],
  ["hidden", true, null, "hidden"],
  ["full", true, "hidden", "hidden"],
  ["hidden", true, "full", "full"],
] as const)("stored %s, narrow %s, chosen there %s: the rail shows %s", (stored, narrow, chosen, shown) => {
  expect(effectiveRailMode(stored, narrow, chosen)).toBe(shown);
});

test("cycling goes full, icons, hidden and back to full", () => {
  expect([nextRailMode("full"), nextRailMode("icons"), nextRailMode("hidden")]).toEqual(["icons", "hidden", "full"]);
});

describe("the panes", () => {
  const base: PaneSituation = {
    threadOpen: false,
    composerShown: false,
    narrow: false,
    fullView: false,
    over: false,
    composerSize: "full",
    listFraction: 0.9,
    composeFraction: 0.4,
  };
  const rows: [string, Partial<PaneSituation>, { list: number; reader: number; composer: number; listHidden: boolean; readerHidden: boolean; listHandle: boolean; composeHandle: boolean }][] = [
    ["nothing open", {}, { list: 1, reader: 0, composer: 0, listHidden: false, readerHidden: false, listHandle: false, composeHandle: false }],
    // A stored 0.9 is used as it is: only dragging bounds it.
    ["thread open", { threadOpen: true }, { list: 0.9, reader: expect.closeTo(0.1) as number, composer: 0, listHidden: false, readerHidden: false, listHandle: true, composeHandle: false }],
    ["thread open, full view", { threadOpen: true, fullView: true }, { list: 0, reader: 1, composer: 0, listHidden: true, readerHidden: false, listHandle: false, composeHandle: false }],
    ["composer full size, no thread", { composerShown: true }, { list: 0, reader: 0, composer: 1, listHidden: false, readerHidden: false, listHandle: false, composeHandle: false }],
    ["composer half size, no thread", { composerShown: true, composerSize: "half" }, { list: 0.6, reader: 0, composer: 0.4, listHidden: false, readerHidden: false, listHandle: false, composeHandle: true }],
    // A thread opened beside a half-size composer: the list collapses and the composer docks beside the email.
    ["thread and half-size composer", { threadOpen: true, composerShown: true, composerSize: "half" }, { list: 0, reader: 0.6, composer: 0.4, listHidden: false, readerHidden: false, listHandle: false, composeHandle: true }],
    ["thread and composer over the email", { threadOpen: true, composerShown: true, over: true }, { list: 0, reader: 0, composer: 1, listHidden: true, readerHidden: true, listHandle: false, composeHandle: false }],
    ["narrow window, thread", { threadOpen: true, narrow: true }, { list: 0, reader: 1, composer: 0, listHidden: true, readerHidden: false, listHandle: false, composeHandle: false }],
    ["narrow window, composer", { threadOpen: true, composerShown: true, composerSize: "half", narrow: true }, { list: 0, reader: 0, composer: 1, listHidden: true, readerHidden: true, listHandle: false, composeHandle: false }],
    ["composer minimised", { threadOpen: true, composerShown: false }, { list: 0.9, reader: expect.closeTo(0.1) as number, composer: 0, listHidden: false, readerHidden: false, listHandle: true, composeHandle: false }],
  ];
  test.each(rows)("%s", (_name, situation, expected) => {
    const panes = arrangePanes({ ...base, ...situation });
    expect({
      list: panes.list,
      reader: panes.reader,
      composer: panes.composer,
      listHidden: panes.listHidden,
      readerHidden: panes.readerHidden,
      listHandle: panes.listHandle,
      composeHandle: panes.composeHandle,
    }).toEqual(expected);
    // The list keeps 208 px only while it shares the width.
    expect(panes.listMinWidth).toBe(panes.list > 0 && panes.list < 1 ? 208 : 0);
  });
});

test.each([
  // list, reader, dx → fraction
  [900, 100, 10, 0.75],
  [500, 500, 100, 0.6],
  [300, 700, -200, 0.25],
  // A narrow area keeps the list at 208 px: 208/600 is more than 0.25.
  [300, 300, -200, 208 / 600],
])("the list handle: %d | %d moved %d gives %d", (list, reader, dx, fraction) => {
  expect(listFractionAfterDrag(list, reader, dx)).toBeCloseTo(fraction, 10);
});

test("nothing changes while the panes measure nothing", () => {
  expect(listFractionAfterDrag(0, 0, 10)).toBeNull();
  expect(composeFractionAfterDrag(0, 0, 10)).toBeNull();
});

test.each([
  [500, 500, -100, 0.6],
  [500, 500, 400, 0.25],
  [200, 800, -100, 0.75],
])("the composer handle: %d | %d moved %d gives %d", (left, composer, dx, fraction) => {
  expect(composeFractionAfterDrag(left, composer, dx)).toBeCloseTo(fraction, 10);
});

describe("the day drawer", () => {
  const a = inviteKey({ uid: "a@cal", start: "2026-11-12T10:00:00Z" });
  const b = inviteKey({ uid: "b@cal", start: "2026-11-13T10:00:00Z" });
  const aMoved = inviteKey({ uid: "a@cal", start: "2026-11-14T10:00:00Z" });

  test("closing it for an invitation keeps it closed for that one; another one opens it again", () => {
    let state = { pinned: false, closedInvite: null as string | null };
    expect(dayDrawerShown(false, state.pinned, a, state.closedInvite)).toBe(true);
    state = toggledDayDrawer(true, a, state.closedInvite);
    expect(state).toEqual({ pinned: false, closedInvite: a });
    expect(dayDrawerShown(false, state.pinned, a, state.closedInvite)).toBe(false);
    expect(dayDrawerShown(false, state.pinned, b, state.closedInvite)).toBe(true);
    // A moved invitation is a new one.
    expect(dayDrawerShown(false, state.pinned, aMoved, state.closedInvite)).toBe(true);
    // Toggling while closed pins it, whatever the invitation.
    state = toggledDayDrawer(false, a, state.closedInvite);
    expect(dayDrawerShown(false, state.pinned, a, state.closedInvite)).toBe(true);
  });

  test.each([
    // narrow, pinned, invitation → shown
    [false, true, null, true],
    [false, false, null, false],
    [true, true, a, false],
  ])("narrow %s, pinned %s, invitation %s: shown is %s", (narrow, pinned, invite, shown) => {
    expect(dayDrawerShown(narrow, pinned, invite, null)).toBe(shown);
  });
});
