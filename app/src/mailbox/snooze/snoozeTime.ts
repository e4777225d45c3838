// Snooze moments: what the user types ("friday 9am", "in 3 hours", "20.11.")
// turned into a time, the short label of a time, and the ready-made choices.
// Everything is local time, relative to the `now` the caller passes.
import { shellTimeText } from "../../core/dates";

export const morningHour = 9;
export const eveningHour = 20;
export const laterOffsetMs = 3 * 3_600_000;

export interface SnoozePreset {
  label: string;
  at: number;
}

const minuteMs = 60_000;
const hourMs = 60 * minuteMs;
const dayMs = 24 * hourMs;

export const snoozeUnits: Readonly<Record<string, number>> = {
  m: minuteMs, min: minuteMs, mins: minuteMs, minute: minuteMs, minutes: minuteMs,
  h: hourMs, hr: hourMs, hrs: hourMs, hour: hourMs, hours: hourMs,
  d: dayMs, day: dayMs, days: dayMs,
  w: 7 * dayMs, wk: 7 * dayMs, week: 7 * dayMs, weeks: 7 * dayMs,
};

export const snoozeWeekdays: Readonly<Record<string, number>> = {
  sun: 0, sunday: 0, mon: 1, monday: 1, tue: 2, tues: 2, tuesday: 2, wed: 3, weds: 3, wednesday: 3,
  thu: 4, thur: 4, thurs: 4, thursday: 4, fri: 5, friday: 5, sat: 6, saturday: 6,
};

export const snoozeMonths: Readonly<Record<string, number>> = {
  jan: 0, january: 0, feb: 1, february: 1, mar: 2, march: 2, apr: 3, april: 3, may: 4, jun: 5, june: 5,
  jul: 6, july: 6, aug: 7, august: 7, sep: 8, sept: 8, september: 8, oct: 9, october: 9, nov: 10, november: 10,
  dec: 11, december: 11,
};

const dayNames = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"];
const monthNames = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

// Longer words first, so an alternation never settles on a prefix.
const alternation = (table: Readonly<Record<string, number>>) =>
  Object.keys(table)
    .sort((a, b) => b.length - a.length)
    .join("|");
const unitWords = alternation(snoozeUnits);
const weekdayWords = alternation(snoozeWeekdays);
const monthWords = alternation(snoozeMonths);

const durationRe = new RegExp(`^(?:in +)?(\\d+(?:\\.\\d+)?) *(${unitWords})$`);
const oneUnitRe = new RegExp(`^(?:in +)?(?:a|an|one) +(${unitWords})$`);
const clockRe = /^(\d{1,2})(?:[:.](\d{2}))? *(am|pm)?$/;
const todayRe = /^today\b/;
const tomorrowRe = /^(?:tomorrow|tmrw|tmr)\b/;
const weekdayRe = new RegExp(`^(?:(?:next|this) +)?(${weekdayWords})\\b`);
const dottedDateRe = /^(\d{1,2})\.(\d{1,2})\.(\d{4})?(?= |$)/;
const isoDateRe = /^(\d{4})-(\d{1,2})-(\d{1,2})(?!\d)/;
const dayMonthRe = new RegExp(`^(\\d{1,2}) +(${monthWords})\\b`);
const monthDayRe = new RegExp(`^(${monthWords}) +(\\d{1,2})(?!\\d)(?![:.]\\d)`);

interface Clock {
  hour: number;
  minute: number;
}

// Local midnight `days` calendar days after the day of t.
function dayStart(t: number, days = 0): Date {
  const d = new Date(t);
  d.setHours(0, 0, 0, 0);
  d.setDate(d.getDate() + days);
  return d;
}

function at(day: Date, hour: number, minute = 0): number {
  const d = new Date(day.getTime());
  d.setHours(hour, minute, 0, 0);
  return d.getTime();
}

// The day 1 to 7 days after today that falls on the weekday.
function nextWeekday(now: number, weekday: number): Date {
  const today = new Date(now).getDay();
  const ahead = ((weekday - today + 6) % 7) + 1;
  return dayStart(now, ahead);
}

// "noon", "midnight", "9", "9:30", "9.30", "9pm", "12am"; undefined when the
// text is no clock time, null when it is one that cannot be.
function parseClock(text: string): Clock | null | undefined {
  if (text === "noon") return { hour: 12, minute: 0 };
  if (text === "midnight") return { hour: 0, minute: 0 };
  const m = clockRe.exec(text);
  if (!m) return undefined;
  let hour = Number(m[1]);
  const minute = m[2] === undefined ? 0 : Number(m[2]);
  if (minute > 59) return null;
  if (m[3]) {
    if (hour < 1 || hour > 12) return null;
    hour = (hour % 12) + (m[3] === "pm" ? 12 : 0);
  } else if (hour > 23) {
    return null;
  }
  return { hour, minute };
}

// That date, or null when it does not exist; without a year a day before
// today means next year's.
function calendarDay(now: number, year: number | undefined, month: number, day: number): Date | null {
  const make = (y: number) => {
    const d = new Date(y, month, day);
    return d.getFullYear() === y && d.getMonth() === month && d.getDate() === day ? d : null;
  };
  if (year !== undefined) return make(year);
  const thisYear = new Date(now).getFullYear();
  const d = make(thisYear);
  if (d && d.getTime() < dayStart(now).getTime()) return make(thisYear + 1);
  return d;
}

// A day phrase at the start of the text: the day (null for an impossible
// date) and the rest; undefined when no phrase starts the text.
function parseDayPhrase(text: string, now: number): { day: Date | null; rest: string } | undefined {
  let m: RegExpExecArray | null;
  if ((m = todayRe.exec(text))) return { day: dayStart(now), rest: text.slice(m[0].length) };
  if ((m = tomorrowRe.exec(text))) return { day: dayStart(now, 1), rest: text.slice(m[0].length) };
  if ((m = weekdayRe.exec(text))) {
    return { day: nextWeekday(now, snoozeWeekdays[m[1]!]!), rest: text.slice(m[0].length) };
  }
  if ((m = dottedDateRe.exec(text))) {
    const year = m[3] === undefined ? undefined : Number(m[3]);
    return { day: calendarDay(now, year, Number(m[2]) - 1, Number(m[1])), rest: text.slice(m[0].length) };
  }
  if ((m = isoDateRe.exec(text))) {
    return { day: calendarDay(now, Number(m[1]), Number(m[2]) - 1, Number(m[3])), rest: text.slice(m[0].length) };
  }
  if ((m = dayMonthRe.exec(text))) {
    return { day: calendarDay(now, undefined, snoozeMonths[m[2]!]!, Number(m[1])), rest: text.slice(m[0].length) };
  }
  if ((m = monthDayRe.exec(text))) {
    return { day: calendarDay(now, undefined, snoozeMonths[m[1]!]!, Number(m[2])), rest: text.slice(m[0].length) };
  }
  return undefined;
}

// The first form that the text takes decides; undefined means no form matched.
function parseForms(text: string, now: number): number | null {
  let m: RegExpExecArray | null;
  if ((m = durationRe.exec(text))) return now + Number(m[1]) * snoozeUnits[m[2]!]!;
  if ((m = oneUnitRe.exec(text))) return now + snoozeUnits[m[1]!]!;
  if (text === "later" || text === "later today") return now + laterOffsetMs;
  if (text === "tonight" || text === "this evening") {
    const tonight = at(dayStart(now), eveningHour);
    return tonight > now ? tonight : at(dayStart(now, 1), eveningHour);
  }
  if (text === "weekend" || text === "this weekend" || text === "next weekend") return at(nextWeekday(now, 6), morningHour);
  if (text === "next week") return at(nextWeekday(now, 1), morningHour);
  if (text === "next month") {
    const d = new Date(now);
    return new Date(d.getFullYear(), d.getMonth() + 1, 1, morningHour).getTime();
  }
  const clock = parseClock(text);
  if (clock === null) return null;
  if (clock) {
    const today = at(dayStart(now), clock.hour, clock.minute);
    return today > now ? today : at(dayStart(now, 1), clock.hour, clock.minute);
  }
  const phrase = parseDayPhrase(text, now);
  if (!phrase || !phrase.day) return null;
  const rest = phrase.rest.trim().replace(/^at /, "");
  if (rest === "") return at(phrase.day, morningHour);
  const time = parseClock(rest);
  return time ? at(phrase.day, time.hour, time.minute) : null;
}

export function parseSnoozeTime(text: string, now: number): number | null {
  const normal = text
    .toLowerCase()
    .trim()
    .replace(/\s+/g, " ")
    .replace(/^(?:until|on|at) /, "");
  if (normal === "") return null;
  const moment = parseForms(normal, now);
  return moment !== null && moment > now ? moment : null;
}

function two(n: number): string {
  return String(n).padStart(2, "0");
}

export function snoozeLabel(moment: number, now: number): string {
  const d = new Date(moment);
  const time = shellTimeText(moment) ?? `${two(d.getHours())}:${two(d.getMinutes())}`;
  const day = dayStart(moment).getTime();
  if (day === dayStart(now).getTime()) return `Today ${time}`;
  if (day === dayStart(now, 1).getTime()) return `Tomorrow ${time}`;
  const weekday = dayNames[d.getDay()]!;
  if (moment < dayStart(now, 7).getTime()) return `${weekday} ${time}`;
  const year = d.getFullYear() !== new Date(now).getFullYear() ? ` ${d.getFullYear()}` : "";
  return `${weekday} ${d.getDate()} ${monthNames[d.getMonth()]!}${year} ${time}`;
}

export function snoozePresets(now: number): SnoozePreset[] {
  const hour = new Date(now).getHours();
  const presets: SnoozePreset[] = [];
  if (hour < 18) presets.push({ label: "Later today", at: now + laterOffsetMs });
  if (hour < 19) presets.push({ label: "Tonight", at: at(dayStart(now), eveningHour) });
  presets.push({ label: "Tomorrow", at: at(dayStart(now, 1), morningHour) });
  presets.push({ label: "This weekend", at: at(nextWeekday(now, 6), morningHour) });
  presets.push({ label: "Next week", at: at(nextWeekday(now, 1), morningHour) });
  return presets;
}
