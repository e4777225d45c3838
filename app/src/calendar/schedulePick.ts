// The share-free-times grid's arithmetic: its scale, the snap step, the week
// it shows, and the ranges a click or a drag on a day column picks.
import type { TimeRange } from "./freeTimes";
import { dayStart } from "./today";

export const meetingLengths = [15, 30, 45, 60, 90, 120] as const;
export const defaultMeetingLength = 30;
export const pxPerHour = 40;
export const snapMs = 15 * 60_000;
export const hourMs = 3_600_000;
export const dayMs = 24 * hourMs;

export const snapDown = (t: number): number => Math.floor(t / snapMs) * snapMs;
export const snapUp = (t: number): number => Math.ceil(t / snapMs) * snapMs;
export const snapNearest = (t: number): number => Math.round(t / snapMs) * snapMs;

// Local midnight of the Monday of the week of t.
export function mondayOf(t: number): number {
  const d = new Date(dayStart(t));
  d.setDate(d.getDate() - ((d.getDay() + 6) % 7));
  return d.getTime();
}

// Local midnight `days` days after the given midnight, across clock changes.
export function addDays(midnight: number, days: number): number {
  const d = new Date(midnight);
  d.setDate(d.getDate() + days);
  return d.getTime();
}

// The time at a height in a day column.
export function timeAtY(day: number, y: number): number {
  return day + (y / pxPerHour) * hourMs;
}

// Where a press starts a pick: its quarter hour, never before the next quarter hour from now.
export function pickAnchor(pressed: number, now: number): number {
  return Math.max(snapDown(pressed), snapUp(now));
}

// The range while dragging from the anchor to the pointer, both ends whole
// quarter hours, the anchor's quarter hour always inside.
export function dragRange(anchor: number, pointer: number, day: number, now: number): TimeRange {
  const t = Math.min(Math.max(snapNearest(pointer), day), day + dayMs);
  if (t > anchor) return { start: anchor, end: Math.max(t, anchor + snapMs) };
  return { start: Math.max(t, snapUp(now)), end: anchor + snapMs };
}

// The range a click (no drag) picks: one meeting from the anchor, cut at the day's end.
export function clickRange(anchor: number, minutes: number, day: number): TimeRange {
  return { start: anchor, end: Math.min(anchor + minutes * 60_000, day + dayMs) };
}

// A block's place in a day column: clipped to the day, 1 px lower and 2 px shorter, at least `min` high.
export function blockBox(range: TimeRange, day: number, min: number): { top: number; height: number } {
  const from = Math.max(range.start, day);
  const to = Math.min(range.end, day + dayMs);
  return { top: ((from - day) / hourMs) * pxPerHour + 1, height: Math.max(min, ((to - from) / hourMs) * pxPerHour - 2) };
}
