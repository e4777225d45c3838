import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterAll, afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";
import { calendarPrefsStore } from "../core/preferences/calendarPrefs";
import type { CalendarEventsResult } from "./calendarSidecar";
import type { CalendarEvent } from "./events";
import { calendarEvent, setTestTimeZone } from "./testEvents";
import type { WeekViewProps } from "./WeekView";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const sidecar = (await import("../core/sidecar")).sidecar as unknown as FakeSidecar;
const { WeekView, popoverSide } = await import("./WeekView");

const restoreZone = setTestTimeZone("Europe/Stockholm");
afterAll(() => restoreZone());

// Now is Sunday 16 March 2025, 18:00 in Stockholm: the week began on Monday the 10th.
const at = (day: number, h = 0, m = 0) => new Date(2025, 2, day, h, m).getTime();
const iso = (day: number, h: number, m = 0) => new Date(at(day, h, m)).toISOString();
const ready: CalendarEventsResult["accounts"] = [{ accountId: 1, provider: "gmail", state: "ready" }];
let events: CalendarEvent[] = [];
const columnsWidth = 700;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date", "setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
  vi.setSystemTime(at(16, 18));
  events = [];
  sidecar.setConn("connected");
  sidecar.answer({
    "calendar.events": () => ({ events, accounts: ready }),
    "calendar.cached": () => ({ events, accounts: ready }),
  });
  Element.prototype.scrollTo = function (this: Element, options?: ScrollToOptions | number) {
    if (typeof options === "object" && options.top !== undefined) this.scrollTop = options.top;
  } as typeof Element.prototype.scrollTo;
  Object.defineProperty(HTMLElement.prototype, "clientWidth", {
    configurable: true,
    get(this: HTMLElement) {
      return this.dataset.testid === "week-columns" ? columnsWidth : 0;
    },
  });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  calendarPrefsStore.set({ ...calendarPrefsStore.get(), hideWeekends: false, dockDetails: false });
  expect(sidecar.unexpected).toEqual([]);
  sidecar.reset();
});

const flush = () =>
  act(async () => {
    for (let i = 0; i < 8; i++) await Promise.resolve();
  });

async function show(props: Partial<WeekViewProps> = {}) {
  const onClose = vi.fn();
  render(<WeekView accounts={[{ id: 1, label: "Gmail" }]} onClose={onClose} {...props} />);
  await flush();
  return { onClose };
}

const range = () => screen.getByTestId("week-range").textContent;
const dayHeads = () => Array.from(document.querySelectorAll("[data-allday]")).map((cell) => cell.firstElementChild!.textContent);
const key = (k: string, target: Element = document.body) => fireEvent.keyDown(target, { key: k });

describe("the week shown", () => {
  test("a Sunday shows the week from the Monday six days earlier, with 7:30 at the top", async () => {
    await show();
    expect(range()).toBe("Mar 10 – Mar 16");
    expect(screen.getByTestId("week-scroller").scrollTop).toBe(330);
    expect(sidecar.callsOf("calendar.events")).toBe(1);
    const asked = sidecar.calls.find((c) => c.method === "calendar.events")!.params!;
    expect(asked.days).toBe(21);
  });

  test("hidden weekends leave five columns and the next week is still seven days on", async () => {
    calendarPrefsStore.set({ ...calendarPrefsStore.get(), hideWeekends: true });
    await show();
    expect(range()).toBe("Mar 10 – Mar 14");
    expect(dayHeads()).toHaveLength(15);
    key("j");
    await flush();
    expect(range()).toBe("Mar 17 – Mar 21");
  });

  test("the keys step weeks, go back to this week, and close", async () => {
    const { onClose } = await show();
    for (const [k, shown] of [
      ["j", "Mar 17 – Mar 23"],
      ["=", "Mar 24 – Mar 30"],
      ["K", "Mar 17 – Mar 23"],
      ["-", "Mar 10 – Mar 16"],
      ["k", "Mar 3 – Mar 9"],
      ["t", "Mar 10 – Mar 16"],
    ] as const) {
      key(k);
      await flush();
      expect(range(), k).toBe(shown);
    }
    fireEvent.keyDown(document.body, { key: "j", ctrlKey: true });
    expect(range()).toBe("Mar 10 – Mar 16");
    key("2");
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  test("j typed in a text box types; Escape closes the details first, then the view", async () => {
    events = [calendarEvent({ id: "a", uid: "a@test", title: "Standup", start: iso(12, 9), end: iso(12, 10) })];
    const { onClose } = await show();
    const input = document.createElement("input");
    document.body.appendChild(input);
    input.focus();
    expect(key("j", input)).toBe(true);
    expect(range()).toBe("Mar 10 – Mar 16");
    input.remove();
    fireEvent.click(within(screen.getByTestId("week-columns")).getByRole("button", { name: /^Standup/ }));
    expect(screen.getByTestId("week-popover")).toBeTruthy();
    key("Escape");
    expect(screen.queryByTestId("week-popover")).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
    key("Escape");
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

describe("sliding sideways", () => {
  const wheel = (dx: number, dy = 0) => fireEvent.wheel(screen.getByTestId("week-content"), { deltaX: dx, deltaY: dy });

  test("a slow swipe of about two and two-thirds columns settles on three after a pause", async () => {
    await show();
    for (let i = 0; i < 8; i++) wheel(33.4); // 267 px of 100-px columns
    wheel(3, 10); // mostly vertical: ignored
    expect(range()).toBe("Mar 10 – Mar 16");
    await act(async () => void vi.advanceTimersByTime(140));
    await act(async () => void vi.advanceTimersByTime(480));
    expect(range()).toBe("Mar 13 – Mar 19");
    key("t");
    await flush();
    expect(range()).toBe("Mar 10 – Mar 16");
  });

  test("a fast swipe past seven columns moves the week while it goes on", async () => {
    await show();
    wheel(-450);
    expect(range()).toBe("Mar 10 – Mar 16");
    wheel(-300);
    expect(range()).toBe("Mar 3 – Mar 9");
  });
});

test("the floating card opens to the left of the last two columns", () => {
  expect(popoverSide(6, 7)).toEqual({ right: `calc(${(1 / 7) * 100}% + 8px)` });
  expect(popoverSide(5, 7)).toEqual({ right: `calc(${(2 / 7) * 100}% + 8px)` });
  expect(popoverSide(0, 5)).toEqual({ left: "calc(20% + 8px)" });
});
