// @vitest-environment jsdom
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { dockBadgeStore } from "../core/preferences";
import { installFakeShell, type FakeShell } from "../core/shell/fakeShell";
import { dockBadgeMode, setDockBadgeMode, setUnreadCount } from "./unreadBadge";

let shell: FakeShell | undefined;

const commands = () => ({
  set_tray_unread: () => null,
  set_dock_dot: () => null,
  "plugin:window|set_badge_count": () => null,
});
const sent = () => shell!.invoke.mock.calls.map(([cmd, args]) => [cmd, args]);
// Shell modules load on first use; wait until `n` calls have gone out.
const calls = (n: number) => vi.waitFor(() => expect(shell!.invoke.mock.calls.length).toBeGreaterThanOrEqual(n));

beforeEach(() => {
  localStorage.clear();
  dockBadgeStore.reload();
});

afterEach(() => {
  shell?.remove();
  shell = undefined;
});

test("inside the shell: the tray count, the badge by count, no dot", async () => {
  shell = installFakeShell(commands());
  setUnreadCount(4);
  await calls(3);
  expect(sent()).toEqual(
    expect.arrayContaining([
      ["set_tray_unread", { count: 4 }],
      ["set_dock_dot", { on: false }],
      ["plugin:window|set_badge_count", { value: 4 }],
    ]),
  );
});

test.each([
  ["dot", 3, null, true],
  ["dot", 0, null, false],
  ["count", 0, null, false],
  ["off", 5, null, false],
] as const)("mode %s with %i unread: badge %s, dot %s", async (mode, count, badge, dot) => {
  shell = installFakeShell(commands());
  setDockBadgeMode(mode);
  setUnreadCount(count);
  await calls(5);
  expect(sent().filter(([c]) => c === "plugin:window|set_badge_count").at(-1)).toEqual([
    "plugin:window|set_badge_count",
    { value: badge },
  ]);
  expect(sent().filter(([c]) => c === "set_dock_dot").at(-1)).toEqual(["set_dock_dot", { on: dot }]);
});

test("failures of the shell are ignored", async () => {
  shell = installFakeShell({});
  setUnreadCount(2);
  await calls(3);
});

test("outside the shell nothing is sent, but the mode is stored", () => {
  setUnreadCount(3);
  setDockBadgeMode("dot");
  expect(localStorage.getItem("quillpost.dockBadge")).toBe("dot");
  expect(dockBadgeMode()).toBe("dot");
  setDockBadgeMode("off");
  expect(localStorage.getItem("quillpost.dockBadge")).toBe("0");
});
