// The days of the week page: the Monday-based week of an instant, the days
// shown (weekends may be left out) and the strip of three weeks that the
// sideways slide moves through. Every step is a calendar-date step, so a
// clock change inside the week moves nothing by an hour.
import { shiftDay } from "./dayPanelModel";
import type { CalendarEvent } from "./events";
import { eventTime } from "./eventTime";
import { nextMidnight } from "./timeGrid";
import { dayStart } from "./today";

export const stripDays = 21;

// Local midnight of the Monday of the instant's week (Sunday is its last day).
export function weekOf(t: number): number {
  const midnight = dayStart(t);
  const back = (new Date(midnight).getDay() + 6) % 7;
  return shiftDay(midnight, -back);
}

function isWeekend(day: number): boolean {
  const weekday = new Date(day).getDay();
  return weekday === 0 || weekday === 6;
}

// The seven days from the week start, without Saturdays and Sundays when hidden.
export function visibleDays(weekStart: number, hideWeekends: boolean): number[] {
  const days: number[] = [];
  for (let i = 0; i < 7; i++) {
    const day = shiftDay(weekStart, i);
    if (!hideWeekends || !isWeekend(day)) days.push(day);
  }
  return days;
}

// The 21 days from a week before the week start (same rule), and the index
// of the first of them at or after the week start.
export function weekStrip(weekStart: number, hideWeekends: boolean): { days: number[]; lead: number } {
  const days: number[] = [];
  for (let i = -7; i < stripDays - 7; i++) {
    const day = shiftDay(weekStart, i);
    if (!hideWeekends || !isWeekend(day)) days.push(day);
  }
  const lead = days.findIndex((d) => d >= weekStart);
  return { days, lead: lead < 0 ? days.length : lead };
}

// The strip already drawn around `centre` when it holds every shown day of
// `weekStart` (a step to the week before or after), so a week step only
// moves it; otherwise the strip around `weekStart`. The lead is the index of
// the first shown day.
export function heldStrip(centre: number, weekStart: number, hideWeekends: boolean): { days: number[]; lead: number; centre: number } {
  const held = weekStrip(centre, hideWeekends);
  const shown = visibleDays(weekStart, hideWeekends);
  const at = held.days.indexOf(shown[0]!);
  if (at >= 0 && at + shown.length <= held.days.length) return { days: held.days, lead: at, centre };
  return { ...weekStrip(weekStart, hideWeekends), centre: weekStart };
}

// The week start after sliding by f columns: positive f shows earlier days.
export function slidWeekStart(weekStart: number, hideWeekends: boolean, f: number): number {
  const { days, lead } = weekStrip(weekStart, hideWeekends);
  const index = Math.min(days.length - 1, Math.max(0, lead - f));
  return days[index]!;
}

// Whole columns of a sideways offset, truncated towards zero.
export function wholeColumns(offset: number, columnWidth: number): number {
  if (columnWidth <= 0) return 0;
  return Math.trunc(offset / columnWidth);
}

// The events touching each of the days (in ascending order, weekends perhaps
// left out), in the order given: one pass over a crowded week instead of one
// per day, each time read once, and each event tried only on the days from
// the first that ends after its start.
export function eventsByDay<T extends Pick<CalendarEvent, "start" | "end" | "allDay">>(events: readonly T[], days: readonly number[]): T[][] {
  const out = days.map(() => [] as T[]);
  const ends = days.map((d) => nextMidnight(d));
  for (const event of events) {
    const start = eventTime(event.start, event.allDay);
    const end = eventTime(event.end, event.allDay);
    // The first day that ends after the start; every later one does too.
    let lo = 0;
    let hi = days.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (ends[mid]! > start) hi = mid;
      else lo = mid + 1;
    }
    // From there the event touches the days that begin before its end (a
    // zero-length one the day it is in), and no day after the first that
    // does not.
    for (let i = lo; i < days.length; i++) {
      if (!(end > days[i]! || (end === start && start >= days[i]!))) break;
      out[i]!.push(event);
    }
  }
  return out;
}
