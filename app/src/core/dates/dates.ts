// The date and time texts the interface shows, and the date groups of lists.
import { cachedDateTimeFormat, currentDateFormats, formatDateKind, formatPattern, type Instant } from "./format";

function ms(t: Instant): number {
  return t instanceof Date ? t.getTime() : t;
}

// Local midnight of the day of t.
export function startOfDay(t: Instant): number {
  const d = new Date(ms(t));
  d.setHours(0, 0, 0, 0);
  return d.getTime();
}

// Local midnight `days` calendar days after the day of t (daylight saving safe).
function dayStartPlus(t: Instant, days: number): number {
  const d = new Date(startOfDay(t));
  d.setDate(d.getDate() + days);
  return d.getTime();
}

export function formatClock(t: Instant): string {
  return formatDateKind("time", t);
}

export function formatDayMonth(t: Instant): string {
  return formatDateKind("dayMonth", t);
}

export function formatFullDateTime(t: Instant): string {
  return formatDateKind("full", t);
}

// Today and later days by the time, this year by day and month, else the date.
export function formatListDate(t: Instant, now: Instant = Date.now()): string {
  if (startOfDay(t) >= startOfDay(now)) return formatDateKind("time", t);
  if (new Date(ms(t)).getFullYear() === new Date(ms(now)).getFullYear()) return formatDateKind("dayMonth", t);
  return formatDateKind("date", t);
}

function weekday(t: Instant, width: "short" | "long"): string {
  const name = width === "short" ? "weekday-short" : "weekday";
  return cachedDateTimeFormat(currentDateFormats().locale, name, { weekday: width }).format(ms(t));
}

export function formatShortDay(t: Instant): string {
  return `${weekday(t, "short")} ${formatDayMonth(t)}`;
}

export function formatLongDay(t: Instant): string {
  return `${weekday(t, "long")} ${formatDayMonth(t)}`;
}

// The locale's label of a whole hour (0 to 23), numeric hour only.
export function formatHourLabel(hour: number): string {
  return cachedDateTimeFormat(currentDateFormats().locale, "hour", { hour: "numeric" }).format(new Date(2026, 0, 1, hour));
}

// The time of day in a zone: hour and minute, or the hour alone on the hour.
export function formatClockInZone(t: Instant, zone: string): string {
  const locale = currentDateFormats().locale;
  const minute = Number(cachedDateTimeFormat(locale, `minute|${zone}`, { minute: "numeric", timeZone: zone }).format(ms(t)));
  if (minute !== 0) {
    return cachedDateTimeFormat(locale, `hm|${zone}`, { hour: "numeric", minute: "2-digit", timeZone: zone }).format(ms(t));
  }
  return cachedDateTimeFormat(locale, `h|${zone}`, { hour: "numeric", timeZone: zone }).format(ms(t));
}

const printableAscii = /^[\x20-\x7e]*$/;

// Day and month for text sent to other people: British English names, in the
// shell's order when that gives plain ASCII.
export function formatDayMonthForMail(t: Instant): string {
  const pattern = currentDateFormats().dayMonth;
  if (pattern) {
    const text = formatPattern(pattern, t, "en-GB");
    if (text !== "" && printableAscii.test(text)) return text;
  }
  return cachedDateTimeFormat("en-GB", "dayMonth", { day: "numeric", month: "short" }).format(ms(t));
}

// ISO 8601 week number of the local date of t.
export function isoWeekNumber(t: Instant): number {
  const local = new Date(ms(t));
  const d = new Date(Date.UTC(local.getFullYear(), local.getMonth(), local.getDate()));
  const weekdayNumber = d.getUTCDay() === 0 ? 7 : d.getUTCDay();
  d.setUTCDate(d.getUTCDate() + 4 - weekdayNumber);
  const yearStart = Date.UTC(d.getUTCFullYear(), 0, 1);
  return Math.ceil(((d.getTime() - yearStart) / 86_400_000 + 1) / 7);
}

export const dateGroups = ["today", "yesterday", "week", "earlier"] as const;
export type DateGroup = (typeof dateGroups)[number];

export function dateGroupOf(t: Instant, now: Instant = Date.now()): DateGroup {
  const day = startOfDay(t);
  if (day >= startOfDay(now)) return "today";
  if (day >= dayStartPlus(now, -1)) return "yesterday";
  if (day >= dayStartPlus(now, -7)) return "week";
  return "earlier";
}
