import { act, cleanup, render } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import type { CalendarEvent } from "./events";
import { calendarEvent } from "./testEvents";

const pushed = vi.hoisted(() => [] as unknown[]);
vi.mock("../core/shell", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../core/shell")>()),
  inDesktopShell: () => true,
  invokeShell: async (cmd: string, args: unknown) => {
    pushed.push([cmd, args]);
    if (args && (args as { on?: boolean }).on) throw new Error("no tray");
  },
  listenShellEvent: () => () => {},
}));
const answers = vi.hoisted(() => ({ list: [] as unknown[], calls: 0 }));
vi.mock("./calendarSidecar", async (importOriginal) => ({
  ...(await importOriginal<typeof import("./calendarSidecar")>()),
  loadCalendarEvents: async () => answers.list[Math.min(answers.calls++, answers.list.length - 1)],
}));
const { TrayAgenda } = await import("./TrayAgenda");

const at = (h: number, m = 0) => new Date(2025, 2, 12, h, m).getTime();
const iso = (t: number) => new Date(t).toISOString();
const event = (title: string, from: number, to: number): CalendarEvent =>
  calendarEvent({ id: title, title, start: iso(from), end: iso(to) });

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

test("the off agenda until a calendar is ready, an empty answer read again after 10 s, then only changes are pushed", async () => {
  answers.list = [
    { events: [], accounts: [{ accountId: 1, provider: "gmail", state: "loading" }] },
    { events: [event("Planning", at(10), at(11))], accounts: [{ accountId: 1, provider: "gmail", state: "ready" }] },
  ];
  vi.useFakeTimers();
  vi.setSystemTime(at(9, 30));
  const advance = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));
  render(<TrayAgenda on name time onOpen={() => {}} />);
  await advance(0);
  expect(pushed).toEqual([["set_tray_agenda", { on: false, title: null, items: [] }]]);
  await advance(10_000);
  expect(pushed).toHaveLength(2);
  expect(pushed[1]).toMatchObject(["set_tray_agenda", { on: true, title: "Planning · in 30m" }]);
  // The push failed, yet the 20-second rebuild sends nothing while the agenda stays the same.
  await advance(20_000);
  expect(pushed).toHaveLength(2);
  await advance(40_000);
  expect(pushed).toHaveLength(3);
  expect(pushed[2]).toMatchObject(["set_tray_agenda", { title: "Planning · in 29m" }]);
});
