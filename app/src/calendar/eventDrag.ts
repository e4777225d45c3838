// The rules of moving and resizing events with the pointer: which events may
// move, and where a drag of so many pixels puts them. Travel counts in whole
// quarter hours; day shifts are calendar-date steps, so an event keeps its
// clock time across a clock change.
import { eventTimeParams, type UpdateEventParams } from "./calendarSidecar";
import { eventKey, type CalendarEvent } from "./events";
import { nextMidnight } from "./timeGrid";
import { dayStart } from "./today";

export const quarterHourMs = 900_000;
const dayMs = 86_400_000;

export interface TimeRange {
  start: number;
  end: number;
}

// Organised by the user in a known account that can take changes; iCloud
// needs the server's reference and leaves repeating events to Apple devices.
export function canMoveEvent(event: CalendarEvent, provider: string | undefined): boolean {
  if (!event.organizedByMe || provider === undefined || provider === "imap") return false;
  if (provider === "icloud") return !!event.href && !event.recurring;
  return true;
}

export function canMoveTimed(event: CalendarEvent, provider: string | undefined): boolean {
  return !event.allDay && canMoveEvent(event, provider);
}

export function canMoveAllDay(event: CalendarEvent, provider: string | undefined): boolean {
  return event.allDay && canMoveEvent(event, provider);
}

// The same clock time that many calendar days away.
function shiftKeepingClock(t: number, days: number): number {
  if (days === 0) return t;
  const d = new Date(t);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() + days, d.getHours(), d.getMinutes(), d.getSeconds(), d.getMilliseconds()).getTime();
}

function quarters(travel: number, hourPx: number): number {
  return Math.round((travel / hourPx) * 4) || 0;
}

// A move by vertical travel (px) and whole days. An event inside one day stays
// inside its target day; one that crosses midnight or lasts longer than
// 23 h 45 min moves by exactly the travel, since clamping it into a day would
// move it against the pointer.
export function movedRange(start: number, end: number, travel: number, hourPx: number, dayShift: number): TimeRange {
  const steps = quarters(travel, hourPx);
  if (steps === 0 && dayShift === 0) return { start, end };
  const length = end - start;
  const shifted = shiftKeepingClock(start, dayShift);
  const crossesMidnight = dayStart(start) !== dayStart(Math.max(start, end - 1));
  if (crossesMidnight || length > dayMs - quarterHourMs) {
    const moved = shifted + steps * quarterHourMs;
    return { start: moved, end: moved + length };
  }
  const target = dayStart(shifted);
  const offset = shifted - target + steps * quarterHourMs;
  const latest = nextMidnight(target) - target - length;
  const moved = target + Math.min(latest, Math.max(0, offset));
  return { start: moved, end: moved + length };
}

// A new end by vertical travel: at least a quarter hour long, and no later
// than the midnight that closes the day the event ends on.
export function resizedRange(start: number, end: number, travel: number, hourPx: number): TimeRange {
  const shortest = start + quarterHourMs;
  const latest = Math.max(shortest, nextMidnight(dayStart(end - 1)));
  const wanted = end + quarters(travel, hourPx) * quarterHourMs;
  return { start, end: Math.min(latest, Math.max(shortest, wanted)) };
}

export function shiftedDays(start: number, end: number, days: number): TimeRange {
  return { start: shiftKeepingClock(start, days), end: shiftKeepingClock(end, days) };
}

export function moveUpdateParams(event: CalendarEvent, start: number, end: number): UpdateEventParams {
  return {
    ...eventKey(event),
    title: event.title,
    ...eventTimeParams(start, end, event.allDay),
    people: event.people.map((p) => p.email),
    location: event.location,
  };
}
