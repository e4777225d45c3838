// @vitest-environment node
import { describe, expect, it } from "vitest";
import { eventsInRange } from "./events";
import { shiftDay } from "./dayPanelModel";
import { setTestTimeZone } from "./testEvents";
import { nextMidnight } from "./timeGrid";
import { eventsByDay, heldStrip, slidWeekStart, visibleDays, weekOf, weekStrip } from "./weekModel";

const at = (y: number, m: number, d: number, h = 0, min = 0) => new Date(y, m - 1, d, h, min).getTime();

describe("weekOf", () => {
  it.each([
    ["a Sunday evening goes back six days", at(2026, 3, 15, 21), at(2026, 3, 9)],
    ["a Monday just after midnight stays", at(2026, 3, 9, 0, 1), at(2026, 3, 9)],
    ["a Wednesday", at(2026, 12, 16, 13), at(2026, 12, 14)],
    ["a Sunday after a clock change in the week", at(2026, 3, 29, 12), at(2026, 3, 23)],
    ["a Tuesday after a clock change back", at(2026, 10, 27, 8), at(2026, 10, 26)],
  ])("%s", (_name, t, monday) => {
    expect(weekOf(t)).toBe(monday);
    expect(new Date(weekOf(t)).getHours()).toBe(0);
  });
});

describe("the shown days", () => {
  const monday = at(2026, 3, 23);
  it("are seven local midnights, across a clock change", () => {
    const days = visibleDays(monday, false);
    expect(days).toHaveLength(7);
    expect(days.map((d) => new Date(d).getDate())).toEqual([23, 24, 25, 26, 27, 28, 29]);
    expect(days.every((d) => new Date(d).getHours() === 0)).toBe(true);
  });
  it("leave out the weekend when hidden", () => {
    expect(visibleDays(monday, true).map((d) => new Date(d).getDate())).toEqual([23, 24, 25, 26, 27]);
  });
  it("sit in a strip of three weeks led by the week start", () => {
    const strip = weekStrip(monday, false);
    expect(strip.days).toHaveLength(21);
    expect(strip.days[strip.lead]).toBe(monday);
    const hidden = weekStrip(monday, true);
    expect(hidden.days).toHaveLength(15);
    expect(hidden.days[hidden.lead]).toBe(monday);
  });
  it.each([
    ["the next week is held by the drawn strip", false, 7, true, 14],
    ["the week before", false, -7, true, 0],
    ["two weeks on draws a new strip", false, 14, false, 7],
    ["a slid start inside the strip", false, 3, true, 10],
    ["a slid start past its end", false, 8, false, 7],
    ["hidden weekends, the next week", true, 7, true, 10],
    ["hidden weekends, two weeks back", true, -14, false, 5],
  ])("%s", (_name, hide, shift, held, lead) => {
    const week = shiftDay(monday, shift);
    const strip = heldStrip(monday, week, hide);
    expect(strip.centre).toBe(held ? monday : week);
    expect(strip.lead).toBe(lead);
    expect(strip.days.slice(strip.lead, strip.lead + visibleDays(week, hide).length)).toEqual(visibleDays(week, hide));
  });
  it("slide to any weekday, kept inside the strip", () => {
    expect(new Date(slidWeekStart(monday, false, -3)).getDate()).toBe(26);
    expect(new Date(slidWeekStart(monday, false, 2)).getDate()).toBe(21);
    expect(slidWeekStart(monday, false, 40)).toBe(at(2026, 3, 16));
  });
});

describe("eventsByDay", () => {
  it("gives each day what a range of that day gives, in the same order, across a clock change", () => {
    const restore = setTestTimeZone("Europe/Stockholm");
    try {
      const days = visibleDays(new Date(2025, 2, 24).getTime(), false);
      const iso = (d: number, h: number, m = 0) => new Date(2025, 2, d, h, m).toISOString();
      const events = [
        { start: iso(26, 22), end: iso(27, 2), allDay: false },
        { start: iso(24, 9), end: iso(24, 9), allDay: false },
        { start: iso(25, 0), end: iso(25, 0), allDay: false },
        { start: "2025-03-29", end: "2025-03-31", allDay: true },
        { start: iso(30, 1), end: iso(30, 4), allDay: false },
        { start: iso(23, 23), end: iso(24, 0), allDay: false },
      ];
      expect(eventsByDay(events, days)).toEqual(days.map((d) => eventsInRange(events, d, nextMidnight(d))));
      expect(eventsByDay(events, days).map((list) => list.length)).toEqual([1, 1, 1, 1, 0, 1, 2]);
      // A strip without its weekends, with events before, across and after it.
      const strip = weekStrip(new Date(2025, 2, 24).getTime(), true).days;
      const spread = [
        ...events,
        { start: iso(1, 9), end: iso(2, 9), allDay: false },
        { start: iso(14, 20), end: iso(18, 8), allDay: false },
        { start: "2025-03-15", end: "2025-03-17", allDay: true },
        { start: "2025-03-22", end: "2025-03-23", allDay: true },
        { start: iso(31, 0), end: iso(31, 0), allDay: false },
        { start: "2025-04-30", end: "2025-05-02", allDay: true },
      ];
      expect(eventsByDay(spread, strip)).toEqual(strip.map((d) => eventsInRange(spread, d, nextMidnight(d))));
    } finally {
      restore();
    }
  });
});
