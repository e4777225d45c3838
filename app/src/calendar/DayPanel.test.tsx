import { act, cleanup, createEvent, fireEvent, render, screen, within } from "@testing-library/react";
import { afterAll, afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";
import { deferred } from "../reader/testMessages";
import type { CalendarEventsResult } from "./calendarSidecar";
import type { DayPanelProps } from "./DayPanel";
import type { CalendarEvent } from "./events";
import { requestLookForNew } from "./lookForNew";
import { calendarEvent, invitation, setTestTimeZone } from "./testEvents";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const sidecar = (await import("../core/sidecar")).sidecar as unknown as FakeSidecar;
const { DayPanel } = await import("./DayPanel");

// Before the times below are worked out.
const restoreZone = setTestTimeZone("Europe/Stockholm");
afterAll(() => restoreZone());

// Today is Wednesday 12 March 2025, 10:07 in Stockholm.
const at = (day: number, h = 0, m = 0) => new Date(2025, 2, day, h, m).getTime();
const today = at(12);
const iso = (day: number, h: number, m = 0) => new Date(at(day, h, m)).toISOString();

const ready: CalendarEventsResult["accounts"] = [
  { accountId: 1, provider: "gmail", state: "ready" },
  { accountId: 3, provider: "outlook", state: "ready" },
];
type Answer = () => CalendarEventsResult | Promise<CalendarEventsResult>;
let live: Answer;
let cached: Answer;
const result = (events: CalendarEvent[], accounts = ready): CalendarEventsResult => ({ events, accounts });
const event = (id: string, day: number, from: number, to: number, fields: Partial<CalendarEvent> = {}) =>
  calendarEvent({ id, uid: `${id}@test`, title: id, start: iso(day, from), end: iso(day, to), ...fields });

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(at(12, 10, 7));
  live = () => result([]);
  cached = () => result([]);
  sidecar.setConn("connected");
  sidecar.answer({ "calendar.events": () => live(), "calendar.cached": () => cached() });
  Element.prototype.scrollTo = function (this: Element, options?: ScrollToOptions | number) {
    if (typeof options === "object" && options.top !== undefined) this.scrollTop = options.top;
  } as typeof Element.prototype.scrollTo;
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  expect(sidecar.unexpected).toEqual([]);
  sidecar.reset();
});

const flush = () =>
  act(async () => {
    for (let i = 0; i < 8; i++) await Promise.resolve();
  });

function show(props: Partial<DayPanelProps> = {}) {
  const onDay = vi.fn();
  const all: DayPanelProps = {
    day: today,
    onDay,
    onClose: () => {},
    accounts: [
      { id: 1, label: "Gmail" },
      { id: 3, label: "Outlook" },
    ],
    ...props,
  };
  const view = render(<DayPanel {...all} />);
  return {
    ...view,
    onDay,
    again: (more: Partial<DayPanelProps>) => {
      Object.assign(all, more);
      view.rerender(<DayPanel {...all} />);
    },
  };
}

const grid = () => screen.getByTestId("day-grid");
const scroller = () => grid().parentElement!.parentElement!;
// The blocks drawn on the shown day, by title.
const blockTitles = () =>
  Array.from(grid().querySelectorAll("[aria-hidden='false'] [data-block]")).map((b) => b.getAttribute("data-block"));
const block = (title: string) => within(grid()).getByRole("button", { name: new RegExp(`^${title}`) });
const form = () => screen.queryByRole("region", { name: "New event" });
const detail = () => screen.queryByRole("region", { name: "Event" });
const value = (label: string) => (within(form()!).getByLabelText(label) as HTMLInputElement).value;

function clickGrid(hours: number) {
  fireEvent.pointerDown(grid(), { button: 0, clientY: hours * 44 });
  fireEvent.pointerUp(window, { clientY: hours * 44 });
}

describe("loading", () => {
  test("a cached answer that comes after the live one is not used", async () => {
    const late = deferred<CalendarEventsResult>();
    cached = () => late.promise;
    live = () => result([event("Live", 12, 9, 10)]);
    show();
    await flush();
    late.resolve(result([event("Cached", 12, 11, 12)]));
    await flush();
    expect(blockTitles()).toEqual(["1:Live"]);
  });

  test("the next live load keeps a selection with new times and drops one that vanished", async () => {
    live = () => result([event("Standup", 12, 9, 10), event("Review", 12, 14, 15)]);
    show();
    await flush();
    fireEvent.click(block("Standup"));
    expect(within(detail()!).getByLabelText("Title")).toHaveProperty("value", "Standup");
    live = () => result([event("Standup", 12, 11, 12), event("Review", 12, 14, 15)]);
    act(() => requestLookForNew());
    await flush();
    expect(detail()).not.toBeNull();
    expect(block("Standup").getAttribute("aria-pressed")).toBe("true");
    live = () => result([event("Review", 12, 14, 15)]);
    act(() => window.dispatchEvent(new Event("focus")));
    await flush();
    expect(detail()).toBeNull();
  });

  test("a step to the next day draws its events from the range already loaded", async () => {
    live = () => result([event("Today", 12, 9, 10), event("Tomorrow", 13, 9, 10)]);
    const view = show();
    await flush();
    const slow = deferred<CalendarEventsResult>();
    live = () => slow.promise;
    cached = () => new Promise(() => {});
    view.again({ day: at(13) });
    expect(blockTitles()).toEqual(["1:Tomorrow"]);
    expect(scroller().scrollTop).toBe(8 * 44);
    // The day's own first answer places the grid again.
    slow.resolve(result([event("Early", 13, 6, 7), event("Tomorrow", 13, 9, 10)]));
    await flush();
    expect(blockTitles()).toEqual(["1:Early", "1:Tomorrow"]);
    expect(scroller().scrollTop).toBe(5 * 44);
  });

  test("a failed load shows its message and keeps the events; no ready account asks for one", async () => {
    live = () => result([event("Standup", 12, 9, 10)]);
    show();
    await flush();
    live = () => Promise.reject(new Error("The calendar did not answer."));
    act(() => requestLookForNew());
    await flush();
    screen.getByText("The calendar did not answer.");
    expect(blockTitles()).toEqual(["1:Standup"]);
    live = () => result([], [{ accountId: 2, provider: "imap", state: "unsupported" }]);
    act(() => requestLookForNew());
    await flush();
    screen.getByText("Connect a calendar in Settings › Calendar to see events here.");
    expect(screen.queryByRole("button", { name: "New event" })).toBeNull();
    clickGrid(14);
    expect(form()).toBeNull();
  });
});

describe("where the grid opens", () => {
  test.each([
    { name: "a future day without events: 7:00 at the top", day: at(14), events: [], top: 7 * 44 },
    { name: "today without events: an hour before the current hour", day: today, events: [], top: 9 * 44 },
    { name: "a day with events: an hour above the earliest", day: at(14), events: [event("Late", 14, 15, 16), event("Early", 14, 13, 14)], top: 12 * 44 },
  ])("$name", async ({ day, events, top }) => {
    cached = () => new Promise(() => {});
    const slow = deferred<CalendarEventsResult>();
    live = () => slow.promise;
    show({ day });
    expect(scroller().scrollTop).toBe(day === today ? 9 * 44 : 7 * 44);
    // The first events of the day scroll once more.
    slow.resolve(result(events));
    await flush();
    expect(scroller().scrollTop).toBe(top);
  });

  test("the open thread's invitation: an hour above it, and its calendar copy not drawn twice", async () => {
    const invite = invitation({ uid: "plan@test", start: "2025-03-14T15:00:00+01:00", end: "2025-03-14T16:00:00+01:00" });
    live = () => result([event("Morning", 14, 8, 9), event("Planning", 14, 15, 16, { uid: "plan@test" })]);
    show({ day: at(14), invite });
    await flush();
    expect(blockTitles()).toEqual(["1:Morning", "invite:plan@test"]);
    expect(scroller().scrollTop).toBe(14 * 44);
  });

  test("a hovered row's invitation is drawn without moving the grid; another invitation of the open thread is brought into view", async () => {
    live = () => result([event("Morning", 14, 8, 9)]);
    const view = show({ day: at(14) });
    await flush();
    expect(scroller().scrollTop).toBe(7 * 44);
    const at20 = invitation({ uid: "hover@test", start: "2025-03-14T20:00:00+01:00", end: "2025-03-14T21:00:00+01:00" });
    view.again({ invite: at20, peek: true });
    expect(blockTitles()).toEqual(["1:Morning", "invite:hover@test"]);
    expect(scroller().scrollTop).toBe(7 * 44);
    const at21 = invitation({ uid: "open@test", start: "2025-03-14T21:00:00+01:00", end: "2025-03-14T22:00:00+01:00" });
    view.again({ invite: at21, peek: false });
    expect(scroller().scrollTop).toBe(20 * 44);
  });
});

describe("new events", () => {
  test("New event on a past day makes a draft for today at the next half hour", async () => {
    show({ day: at(10) });
    await flush();
    fireEvent.click(screen.getByRole("button", { name: "New event" }));
    expect([value("Day"), value("Starts"), value("Ends")]).toEqual(["2025-03-12", "10:30", "11:00"]);
  });

  test("a click on the grid makes a draft at its half hour; a second click moves it", async () => {
    show({ day: at(14) });
    await flush();
    clickGrid(14 + 40 / 60);
    expect([value("Day"), value("Starts"), value("Ends")]).toEqual(["2025-03-14", "14:30", "15:00"]);
    clickGrid(16 + 10 / 60);
    expect([value("Starts"), value("Ends")]).toEqual(["16:00", "16:30"]);
    expect(blockTitles()).toEqual(["draft"]);
  });

  test("a drag marks the range in quarter hours", async () => {
    show({ day: at(14) });
    await flush();
    fireEvent.pointerDown(grid(), { button: 0, clientY: (10 + 7 / 60) * 44 });
    fireEvent.pointerMove(window, { clientY: (9 + 20 / 60) * 44 });
    expect(blockTitles()).toEqual(["drag"]);
    fireEvent.pointerUp(window, { clientY: (9 + 20 / 60) * 44 });
    expect([value("Starts"), value("Ends")]).toEqual(["09:15", "10:15"]);
  });

  test("saving a draft of another day waits in the countdown and moves the panel there", async () => {
    const view = show({ day: at(14) });
    await flush();
    clickGrid(9);
    fireEvent.change(within(form()!).getByLabelText("Title"), { target: { value: "Dentist" } });
    fireEvent.change(within(form()!).getByLabelText("Day"), { target: { value: "2025-03-17" } });
    fireEvent.click(within(form()!).getByRole("button", { name: "Save" }));
    expect(view.onDay).toHaveBeenCalledWith(at(17));
    screen.getByText("Adding the event in 10s");
    view.again({ day: at(17) });
    expect(blockTitles()).toEqual(["pending"]);
    fireEvent.click(screen.getByRole("button", { name: "Undo" }));
    expect(blockTitles()).toEqual([]);
    expect(sidecar.callsOf("calendar.create")).toBe(0);
  });

  test("a draft that does not validate keeps the form open with the message", async () => {
    show({ day: at(14) });
    await flush();
    clickGrid(9);
    fireEvent.change(within(form()!).getByLabelText("Ends"), { target: { value: "08:00" } });
    fireEvent.click(within(form()!).getByRole("button", { name: "Save" }));
    within(form()!).getByText("The event ends before it starts.");
  });

  test("the same prefill key opens the form once; a new key again", async () => {
    const prefill = { key: 1, title: "Lunch", people: [{ email: "ann@example.com", name: "Ann" }], accountId: 3 };
    const view = show({ prefill });
    await flush();
    expect(value("Title")).toBe("Lunch");
    expect(within(form()!).getByLabelText("Calendar")).toHaveProperty("value", "3");
    within(form()!).getByText("Ann");
    fireEvent.click(within(form()!).getByRole("button", { name: "Cancel" }));
    view.again({ prefill: { ...prefill } });
    await flush();
    expect(screen.queryByLabelText("Title")).toBeNull();
    view.again({ prefill: { ...prefill, key: 2, title: "Dinner" } });
    await flush();
    expect(value("Title")).toBe("Dinner");
  });
});

describe("selection and Escape", () => {
  test("Escape in a field of the details keeps the selection; after a block click it clears it", async () => {
    live = () => result([event("Standup", 12, 11, 12)]);
    show();
    await flush();
    fireEvent.click(block("Standup"));
    const title = within(detail()!).getByLabelText("Title") as HTMLInputElement;
    fireEvent.change(title, { target: { value: "Renamed" } });
    title.focus();
    fireEvent.keyDown(title, { key: "Escape" });
    expect(detail()).not.toBeNull();
    expect(title.value).toBe("Standup");
    block("Standup").focus();
    fireEvent.keyDown(block("Standup"), { key: "Escape" });
    expect(detail()).toBeNull();
  });

  test("a click on the empty grid while an event is selected only clears the selection", async () => {
    live = () => result([event("Standup", 12, 11, 12)]);
    show();
    await flush();
    fireEvent.click(block("Standup"));
    clickGrid(15);
    expect(detail()).toBeNull();
    expect(form()).toBeNull();
  });
});

describe("dragging an event in the day panel", () => {
  test("moves it by quarter hours on its own day and sends the change", async () => {
    sidecar.answer({ "calendar.update": () => ({ ok: true }) });
    live = () => result([event("Review", 12, 14, 15, { organizedByMe: true })]);
    show();
    await flush();
    const target = block("Review");
    fireEvent.pointerDown(target, { button: 0, clientX: 0, clientY: 0 });
    fireEvent.pointerMove(window, { clientX: 300, clientY: 33 });
    fireEvent.pointerUp(window, { clientX: 300, clientY: 33 });
    fireEvent.click(target);
    await flush();
    const sent = sidecar.calls.filter((c) => c.method === "calendar.update").map((c) => c.params);
    expect(sent).toEqual([expect.objectContaining({ start: iso(12, 14, 45), end: iso(12, 15, 45) })]);
    expect(detail()).toBeNull();
    expect(screen.getByRole("status").textContent).toContain("Moved to");
  });
});

describe("swiping between days", () => {
  const stripWidth = 300;
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["Date", "setTimeout", "clearTimeout"] });
    vi.setSystemTime(at(12, 10, 7));
    Object.defineProperty(HTMLElement.prototype, "clientWidth", {
      configurable: true,
      get(this: HTMLElement) {
        return this.dataset.testid === "day-strip" ? stripWidth : 0;
      },
    });
  });
  afterEach(() => {
    delete (HTMLElement.prototype as { clientWidth?: number }).clientWidth;
    vi.unstubAllGlobals();
  });

  const strip = () => screen.getByTestId("day-strip");
  // Feeds recorded wheel events [dx, dy, ms]; says which ones the panel kept from the page.
  function wheel(sequence: [number, number, number][], target: Element = grid(), init: Partial<WheelEventInit> = {}) {
    return sequence.map(([deltaX, deltaY, ms]) => {
      const e = createEvent.wheel(target, { deltaX, deltaY, cancelable: true, bubbles: true, ...init });
      Object.defineProperty(e, "timeStamp", { value: 10_000 + ms });
      fireEvent(target, e);
      return e.defaultPrevented;
    });
  }
  const fling: [number, number, number][] = [
    [20, 1, 0],
    [34, 2, 16],
    [40, 0, 32],
    [30, 0, 48],
    [18, 0, 64],
    [9, 0, 80],
    [4, 0, 96],
    [2, 0, 112],
  ];

  test("a vertical scroll that drifts sideways later never changes the day nor holds back the page", async () => {
    const { onDay } = show();
    await flush();
    const kept = wheel([
      [0, 12, 0],
      [1, 20, 16],
      [30, 4, 32],
      [60, 0, 48],
      [80, 0, 64],
    ]);
    expect(onDay).not.toHaveBeenCalled();
    expect(kept).toEqual([false, false, false, false, false]);
  });

  test("one fling moves exactly one day, the same hour stays at the same height, and the new day slides in", async () => {
    const view = show();
    await flush();
    scroller().scrollTop = 300;
    expect(wheel(fling).every(Boolean)).toBe(true);
    expect(view.onDay.mock.calls).toEqual([[at(13)]]);
    view.again({ day: at(13) });
    await flush();
    expect(scroller().scrollTop).toBe(300);
    expect(strip().style.transform).toBe("translateX(0px)");
    expect(strip().style.transition).toContain("480ms");
    // A new push after the fling has died down is a second step.
    wheel([
      [30, 0, 140],
      [40, 0, 156],
    ]);
    expect(view.onDay.mock.calls).toEqual([[at(13)], [at(14)]]);
  });

  test("a slow pull moves the grid with the fingers and springs back without changing the day", async () => {
    const { onDay } = show();
    await flush();
    wheel([
      [5, 0, 0],
      [5, 0, 30],
      [5, 0, 60],
      [5, 0, 90],
      [5, 0, 120],
      [5, 0, 150],
    ]);
    expect(strip().style.transform).toBe("translateX(-30px)");
    act(() => void vi.advanceTimersByTime(139));
    expect(strip().style.transform).toBe("translateX(-30px)");
    act(() => void vi.advanceTimersByTime(1));
    expect(strip().style.transform).toBe("translateX(0px)");
    expect(onDay).not.toHaveBeenCalled();
  });

  test("with reduced motion a fling still changes the day, without sliding, and a pull does not move the grid", async () => {
    vi.stubGlobal("matchMedia", (query: string) => ({ matches: query.includes("reduce"), media: query }));
    const view = show();
    await flush();
    wheel([
      [10, 0, 0],
      [10, 0, 20],
    ]);
    expect(strip().style.transform).not.toContain("-");
    wheel(fling.map(([dx, dy, ms]) => [dx, dy, ms + 400]));
    expect(view.onDay).toHaveBeenCalledWith(at(13));
    view.again({ day: at(13) });
    expect(strip().style.transform).toBe("translateX(0px)");
    expect(strip().style.transition).toBe("none");
  });

  test("a pinch, a wheel with a button held and a wheel over the new-event form are left to the page", async () => {
    const { onDay } = show();
    await flush();
    const drawerArea = document.querySelector("[data-no-day-swipe]")!;
    const kept = [
      ...wheel(fling, grid(), { ctrlKey: true }),
      ...wheel(fling.map(([dx, dy, ms]) => [dx, dy, ms + 400]), grid(), { buttons: 1 }),
      ...wheel(fling.map(([dx, dy, ms]) => [dx, dy, ms + 800]), drawerArea),
    ];
    expect(kept.some(Boolean)).toBe(false);
    expect(onDay).not.toHaveBeenCalled();
  });
});
