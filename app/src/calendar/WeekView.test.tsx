import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterAll, afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";
import { calendarPrefsStore } from "../core/preferences/calendarPrefs";
import type { CalendarListEntry } from "./calendarLists";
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
let lists: CalendarListEntry[] = [];
const columnsWidth = 700;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date", "setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
  vi.setSystemTime(at(16, 18));
  events = [];
  lists = [];
  sidecar.setConn("connected");
  sidecar.answer({
    "calendar.events": () => ({ events, accounts: ready }),
    "calendar.cached": () => ({ events, accounts: ready }),
    "calendar.lists": () => ({ calendars: lists }),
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
  calendarPrefsStore.set({ ...calendarPrefsStore.get(), hideWeekends: false, dockDetails: false, secondZone: null });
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

const shiftDays = (t: number, n: number) => {
  const d = new Date(t);
  d.setDate(d.getDate() + n);
  return d.getTime();
};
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

  test("quick steps within the loaded weeks ask for the events once the week stays; a step beyond asks at once", async () => {
    await show();
    const asks = () => sidecar.calls.filter((c) => c.method === "calendar.events").map((c) => new Date(String(c.params!.from)).getDate());
    expect(asks()).toEqual([3]);
    for (const k of ["j", "k", "j"]) {
      key(k);
      await flush();
    }
    expect(asks()).toEqual([3]);
    await act(async () => {
      vi.advanceTimersByTime(300);
    });
    await flush();
    expect(asks()).toEqual([3, 10]);
    // Only the live events: the held ones would be older than those drawn.
    expect(sidecar.callsOf("calendar.cached")).toBe(1);
    key("j");
    await flush();
    expect(asks()).toEqual([3, 10]);
    key("j");
    await flush();
    expect(asks()).toEqual([3, 10, 24]);
    expect(sidecar.callsOf("calendar.cached")).toBe(2);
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

test("/ focuses the event search, and picking a match shows its week with it selected", async () => {
  const later = calendarEvent({ id: "z", uid: "z@test", title: "Dentist", start: iso(26, 14), end: iso(26, 15) });
  sidecar.answer({ "calendar.search": () => ({ events: [later] }) });
  await show();
  key("/");
  const field = screen.getByRole("combobox", { name: "Search events" });
  expect(document.activeElement).toBe(field);
  fireEvent.change(field, { target: { value: "den" } });
  await act(async () => {
    vi.advanceTimersByTime(250);
  });
  await flush();
  events = [later];
  fireEvent.keyDown(field, { key: "Enter" });
  await flush();
  expect(range()).toBe("Mar 24 – Mar 30");
  expect(screen.getByTestId("week-popover")).toBeTruthy();
  expect(within(screen.getByTestId("week-columns")).getByRole("button", { name: /^Dentist/ }).getAttribute("aria-pressed")).toBe("true");
});

test("a second zone adds its hours of the first shown day beside the local ones; an unknown zone adds nothing", async () => {
  const { formatHourLabel } = await import("../core/dates");
  calendarPrefsStore.set({ ...calendarPrefsStore.get(), secondZone: "Asia/Tokyo" });
  await show();
  const labels = () => Array.from(screen.getByTestId("second-zone-hours").children).map((l) => l.textContent);
  // Stockholm is 8 hours behind Tokyo in March.
  expect(labels()[0]).toBe(formatHourLabel(9));
  expect(labels()[8]).toBe(formatHourLabel(17));
  expect(screen.getByTestId("second-zone-name").getAttribute("title")).toBe("Asia/Tokyo");
  cleanup();
  calendarPrefsStore.set({ ...calendarPrefsStore.get(), secondZone: "Not/AZone" });
  await show();
  expect(screen.queryByTestId("second-zone-hours")).toBeNull();
});

test("Duplicate on an all-day event opens an all-day draft over the same days", async () => {
  events = [calendarEvent({ id: "h", uid: "h@test", title: "Offsite", start: "2025-03-11", end: "2025-03-13", allDay: true })];
  await show();
  fireEvent.click(within(document.querySelector("[data-allday]")!.parentElement!).getAllByRole("button", { name: /Offsite/ })[0]!);
  fireEvent.click(within(screen.getByTestId("week-popover")).getByRole("button", { name: "Duplicate" }));
  const form = screen.getByRole("region", { name: "New event" });
  expect((within(form).getByLabelText("First day") as HTMLInputElement).value).toBe("2025-03-11");
  expect((within(form).getByLabelText("Last day") as HTMLInputElement).value).toBe("2025-03-12");
  expect((within(form).getByLabelText("Title") as HTMLInputElement).value).toBe("Offsite");
});

test("a crowded day draws its earliest blocks at once and all of them over the next frames, in time order", async () => {
  events = Array.from({ length: 150 }, (_, i) =>
    calendarEvent({ id: `c${i}`, uid: `c${i}@test`, title: `Call ${149 - i}`, start: iso(12, 16 - Math.floor(i / 20), 0), end: iso(12, 17 - Math.floor(i / 20), 0) }),
  );
  await show();
  const drawn = () => Array.from(document.querySelectorAll(`[data-day="${at(12)}"] [data-block]`));
  const first = drawn().length;
  expect(first).toBeGreaterThan(0);
  expect(first).toBeLessThan(150);
  for (let i = 0; i < 20 && drawn().length < 150; i++) {
    await act(async () => {
      vi.advanceTimersByTime(20);
    });
  }
  const tops = drawn().map((b) => parseFloat((b as HTMLElement).style.top));
  expect(tops).toHaveLength(150);
  expect(tops).toEqual([...tops].sort((a, b) => a - b));
});

test("a week step moves the drawn strip; the days beyond it are drawn once the steps pause", async () => {
  events = [
    calendarEvent({ id: "s", uid: "s@test", title: "Standup", start: iso(11, 9), end: iso(11, 10) }),
    calendarEvent({ id: "n", uid: "n@test", title: "Review", start: iso(18, 9), end: iso(18, 10) }),
  ];
  await show();
  // The week after, out of view, is laid out once the shown one is drawn.
  const review = () => document.querySelector(`[data-day="${at(18)}"] [data-block]`);
  for (let i = 0; i < 20 && !review(); i++) {
    await act(async () => {
      vi.advanceTimersByTime(20);
    });
  }
  expect(review()).not.toBeNull();
  const dayNodes = () => new Map(Array.from(document.querySelectorAll<HTMLElement>("[data-day]")).map((n) => [Number(n.dataset.day), n]));
  const before = dayNodes();
  expect([...before.keys()][0]).toBe(at(3));
  const standup = document.querySelector(`[data-day="${at(11)}"] [data-block]`);
  key("j");
  await flush();
  expect(range()).toBe("Mar 17 – Mar 23");
  // The same 21 drawn days, the same nodes: nothing drawn again for the step.
  expect([...dayNodes()]).toEqual([...before]);
  key("k");
  await flush();
  key("j");
  await flush();
  expect([...dayNodes()]).toEqual([...before]);
  await act(async () => void vi.advanceTimersByTime(200));
  const after = dayNodes();
  expect([...after.keys()][0]).toBe(at(10));
  expect(after.has(at(30))).toBe(true);
  // The days kept are the nodes drawn before.
  expect(after.get(at(11))).toBe(before.get(at(11)));
  expect(document.querySelector(`[data-day="${at(11)}"] [data-block]`)).toBe(standup);
  // Two weeks at once leave the drawn strip: drawn around the new week at once.
  key("j");
  key("j");
  await flush();
  expect(range()).toBe("Mar 31 – Apr 6");
  expect(dayNodes().has(at(31))).toBe(true);
  expect(dayNodes().has(shiftDays(at(31), 13))).toBe(true);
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

describe("dragging events", () => {
  const imapAndGmail: CalendarEventsResult["accounts"] = [
    { accountId: 1, provider: "gmail", state: "ready" },
    { accountId: 2, provider: "imap", state: "ready" },
  ];
  let update: (params: Record<string, unknown> | undefined) => unknown;
  const updates = () => sidecar.calls.filter((c) => c.method === "calendar.update").map((c) => c.params!);

  beforeEach(() => {
    update = () => ({ ok: true });
    sidecar.answer({
      "calendar.events": () => ({ events, accounts: imapAndGmail }),
      "calendar.cached": () => ({ events, accounts: imapAndGmail }),
      "calendar.update": (p) => update(p),
    });
    Element.prototype.getBoundingClientRect = function (this: Element) {
      const width = this instanceof HTMLElement && this.dataset.day ? 100 : 0;
      return { width, height: 0, top: 0, left: 0, right: width, bottom: 0, x: 0, y: 0, toJSON: () => ({}) } as DOMRect;
    };
  });

  const block = (title: string) => within(screen.getByTestId("week-columns")).getByRole("button", { name: new RegExp(`^${title}`) });
  const at9 = (fields: Partial<CalendarEvent> = {}) =>
    calendarEvent({ id: "s", uid: "s@test", title: "Standup", start: iso(12, 9), end: iso(12, 10), ...fields });
  function dragBy(target: Element, dx: number, dy: number, { altAtPress = false, altAtRelease = false } = {}) {
    fireEvent.pointerDown(target, { button: 0, clientX: 0, clientY: 0, altKey: altAtPress });
    fireEvent.pointerMove(window, { clientX: dx / 2, clientY: dy / 2, altKey: altAtPress });
    fireEvent.pointerMove(window, { clientX: dx, clientY: dy, altKey: altAtPress });
    fireEvent.pointerUp(window, { clientX: dx, clientY: dy, altKey: altAtRelease });
    fireEvent.click(target);
  }

  test("a press moved less than 4 px is a click that selects and sends nothing", async () => {
    events = [at9()];
    await show();
    dragBy(block("Standup"), 3, 3);
    await flush();
    expect(screen.getByTestId("week-popover")).toBeTruthy();
    expect(updates()).toEqual([]);
  });

  test("a move to another day and time is drawn at once, sent, and Undo puts it back", async () => {
    events = [at9()];
    await show();
    // One column right, one and a half hours down; Alt let go before the release moves instead of copying.
    dragBy(block("Standup"), 110, 66, { altAtPress: true });
    expect(screen.queryByTestId("week-popover")).toBeNull();
    await flush();
    expect(updates()).toHaveLength(1);
    expect(updates()[0]).toMatchObject({ id: "s", start: new Date(at(13, 10, 30)).toISOString(), end: new Date(at(13, 11, 30)).toISOString() });
    const toast = screen.getByRole("status");
    expect(toast.textContent).toContain("Moved to");
    expect(block("Standup").closest("[data-day]")!.getAttribute("data-day")).toBe(String(at(13)));
    fireEvent.click(within(toast).getByRole("button", { name: "Undo" }));
    await flush();
    expect(updates()).toHaveLength(2);
    expect(updates()[1]).toMatchObject({ start: new Date(at(12, 9)).toISOString(), end: new Date(at(12, 10)).toISOString() });
    expect(screen.queryByRole("status")).toBeNull();
  });

  test("a resize changes only the end", async () => {
    events = [at9()];
    await show();
    dragBy(block("Standup").querySelector("[data-resize-handle]")!, 0, 22);
    await flush();
    expect(updates()[0]).toMatchObject({ start: new Date(at(12, 9)).toISOString(), end: new Date(at(12, 10, 30)).toISOString() });
    expect(screen.getByRole("status").textContent).toContain("Now ends at");
  });

  test.each([
    ["an IMAP event", { accountId: 2 }],
    ["someone else's event", { organizedByMe: false }],
  ])("dragging %s opens a copy in the new-event form", async (_name, fields) => {
    events = [at9(fields)];
    await show();
    dragBy(block("Standup"), 0, 44);
    await flush();
    expect(updates()).toEqual([]);
    const form = screen.getByRole("region", { name: "New event" });
    expect((within(form).getByDisplayValue("Standup") as HTMLInputElement).value).toBe("Standup");
  });

  test("Escape during a drag leaves the event and the release selects nothing", async () => {
    events = [at9()];
    await show();
    const target = block("Standup");
    fireEvent.pointerDown(target, { button: 0, clientX: 0, clientY: 0 });
    fireEvent.pointerMove(window, { clientX: 0, clientY: 44 });
    expect(screen.getByTestId("drag-ghost")).toBeTruthy();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByTestId("drag-ghost")).toBeNull();
    fireEvent.pointerUp(window, { clientX: 0, clientY: 44 });
    fireEvent.click(target);
    await flush();
    expect(updates()).toEqual([]);
    expect(screen.queryByTestId("week-popover")).toBeNull();
  });

  test("with two people a dialog asks first, and confirming shows no toast", async () => {
    const people = [
      { email: "a@x.se", name: "A", response: "accepted" as const },
      { email: "b@x.se", name: "B", response: "accepted" as const },
    ];
    events = [at9({ people })];
    await show();
    dragBy(block("Standup"), 0, 44);
    await flush();
    const dialog = screen.getByRole("dialog", { name: "Move “Standup”?" });
    expect(dialog.textContent).toContain("The 2 people on it will get an email with the new time: ");
    expect(updates()).toEqual([]);
    fireEvent.click(within(dialog).getByRole("button", { name: "Move and tell 2 people" }));
    await flush();
    expect(updates()).toHaveLength(1);
    expect(screen.queryByRole("status")).toBeNull();
  });

  test("the drawn times of an earlier move never drop a later move's", async () => {
    events = [at9()];
    await show();
    dragBy(block("Standup"), 110, 0);
    await flush();
    await act(async () => void vi.advanceTimersByTime(10_000));
    dragBy(block("Standup"), 110, 0);
    await flush();
    const dayOf = () => block("Standup").closest("[data-day]")!.getAttribute("data-day");
    expect(dayOf()).toBe(String(at(14)));
    // The engine still lists the old time; the first move's 15 s are over.
    await act(async () => void vi.advanceTimersByTime(6_000));
    expect(dayOf()).toBe(String(at(14)));
    await act(async () => void vi.advanceTimersByTime(10_000));
    expect(dayOf()).toBe(String(at(12)));
  });

  test("a refused change draws the event back at once and says why", async () => {
    events = [at9()];
    let refuse!: (err: Error) => void;
    update = () => new Promise((_, reject) => (refuse = reject));
    await show();
    dragBy(block("Standup"), 110, 0);
    await flush();
    expect(block("Standup").closest("[data-day]")!.getAttribute("data-day")).toBe(String(at(13)));
    refuse(new Error("Calendar is read-only."));
    await flush();
    expect(block("Standup").closest("[data-day]")!.getAttribute("data-day")).toBe(String(at(12)));
    expect(screen.getByRole("status").textContent).toBe("Couldn't move the event: Calendar is read-only.");
  });
});
