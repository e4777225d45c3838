// Plain-text helpers for lengths and free times: a meeting's length in words,
// merged time ranges, and the sentence that offers free times in an email.
import { formatClock, formatDayMonth } from "../core/dates";
import { dayStart } from "./today";

export interface TimeRange {
  start: number;
  end: number;
}

// "1 hour", "2 hours", "90 min", "45 min".
export function durationText(minutes: number): string {
  if (minutes === 60) return "1 hour";
  if (minutes > 0 && minutes % 60 === 0) return `${minutes / 60} hours`;
  return `${minutes} min`;
}

// Ranges with a length, by start, overlapping or touching ones joined; copies.
export function mergeRanges(ranges: readonly TimeRange[]): TimeRange[] {
  const sorted = ranges.filter((r) => r.end > r.start).map((r) => ({ start: r.start, end: r.end }));
  sorted.sort((a, b) => a.start - b.start);
  const out: TimeRange[] = [];
  for (const range of sorted) {
    const last = out[out.length - 1];
    if (last && range.start <= last.end) last.end = Math.max(last.end, range.end);
    else out.push(range);
  }
  return out;
}

// "a", "a or b", "a, b or c".
export function orList(texts: readonly string[]): string {
  if (texts.length <= 1) return texts[0] ?? "";
  return `${texts.slice(0, -1).join(", ")} or ${texts[texts.length - 1]}`;
}

// "today", "tomorrow (4 Mar)" or "Thursday (6 Mar)" for a day's local midnight.
export function dayPhrase(day: number, now: number): string {
  const today = dayStart(now);
  if (day === today) return "today";
  // 25 hours past midnight is tomorrow, on a day of 23 or 25 hours too.
  if (day === dayStart(today + 25 * 3_600_000)) return `tomorrow (${formatDayMonth(day)})`;
  // The sentence is English whatever the interface's language.
  const weekday = new Intl.DateTimeFormat("en-GB", { weekday: "long" }).format(day);
  return `${weekday} (${formatDayMonth(day)})`;
}

// "Does 30 min tomorrow (4 Mar) work? I can do 09:00–10:00 or 14:00–15:00 (CET)."
export function freeTimesText(ranges: readonly TimeRange[], minutes: number, now: number, zone: string): string {
  const merged = mergeRanges(ranges);
  if (merged.length === 0) return "";
  const days: { day: number; ranges: string[] }[] = [];
  for (const range of merged) {
    const day = dayStart(range.start);
    const text = `${formatClock(range.start)}–${formatClock(range.end)}`;
    const last = days[days.length - 1];
    if (last && last.day === day) last.ranges.push(text);
    else days.push({ day, ranges: [text] });
  }
  const zonePart = zone ? ` (${zone})` : "";
  const length = durationText(minutes);
  if (days.length === 1) {
    const { day, ranges: times } = days[0]!;
    const phrase = dayPhrase(day, now);
    const words = phrase === "today" || phrase.startsWith("tomorrow") ? phrase : `on ${phrase}`;
    return `Does ${length} ${words} work? I can do ${orList(times)}${zonePart}.`;
  }
  const dayTexts = days.map(({ day, ranges: times }) => `${dayPhrase(day, now)} ${orList(times)}`);
  return `Does ${length} work for you? I can do ${orList(dayTexts)}${zonePart}.`;
}

// The short name of the local zone at an instant ("CET", "GMT+1"), or "".
export function localZoneName(instant: number = Date.now()): string {
  const parts = new Intl.DateTimeFormat(undefined, { timeZoneName: "short" }).formatToParts(instant);
  return parts.find((p) => p.type === "timeZoneName")?.value ?? "";
}
