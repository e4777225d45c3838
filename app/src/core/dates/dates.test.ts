import { afterEach, describe, expect, test } from "vitest";
import {
  dateGroupOf,
  formatClock,
  formatDayMonthForMail,
  formatListDate,
  formatPattern,
  formatShortDay,
  isoWeekNumber,
  participantsText,
  setDateFormats,
  shellTimeText,
  startOfDay,
  wheelSwipeTracker,
} from ".";
import { gmtOffsetLabel, timeZoneOptions, zoneOffsetMinutes, zoneShortName } from "./zones";

afterEach(() => setDateFormats(null));

const at = (y: number, mo: number, d: number, h = 0, mi = 0) => new Date(y, mo - 1, d, h, mi).getTime();

describe("formatPattern", () => {
  test.each([
    ["d MMM ''yy 'at' HH:mm", "3 Feb '25 at 14:05", at(2025, 2, 3, 14, 5)],
    ["h:mm a", "12:30 AM", at(2025, 2, 3, 0, 30)],
    ["h:mm a", "12:30 PM", at(2025, 2, 3, 12, 30)],
    ["HH:mm", "00:30", at(2025, 2, 3, 0, 30)],
    ["H:m", "9:5", at(2025, 2, 3, 9, 5)],
    ["k", "24", at(2025, 2, 3, 0, 0)],
    ["K", "0", at(2025, 2, 3, 12, 0)],
    ["hh", "12", at(2025, 2, 3, 0, 0)],
    ["dd/MM/yyyy", "03/02/2025", at(2025, 2, 3)],
    ["d.M.y", "3.2.2025", at(2025, 2, 3)],
    ["yy", "05", at(2005, 1, 1)],
    ["yyyyy", "02025", at(2025, 1, 1)],
    ["EEEE d MMMM", "Monday 3 February", at(2025, 2, 3)],
    ["EEE", "Mon", at(2025, 2, 3)],
    ["G z", "G z", at(2025, 2, 3)],
    ["'o''clock' h", "o'clock 3", at(2025, 2, 3, 15)],
    ["'unclosed HH", "unclosed HH", at(2025, 2, 3, 15)],
    ["ss", "07", new Date(2025, 1, 3, 1, 2, 7).getTime()],
  ])("%s gives %s", (pattern, expected, t) => {
    expect(formatPattern(pattern, t, "en-US")).toBe(expected);
  });

  test("month and weekday names follow the locale", () => {
    expect(formatPattern("d MMMM", at(2025, 2, 3), "de-DE")).toBe("3 Februar");
    expect(formatPattern("EEEE", at(2025, 2, 3), "fr-FR")).toBe("lundi");
  });
});

describe("with and without the shell's patterns", () => {
  test("the shell's pattern is used for its kind", () => {
    setDateFormats({ locale: "en-US", time: "h:mm a", date: null, dayMonth: "MMM d", full: null });
    expect(formatClock(at(2025, 2, 3, 14, 5))).toBe("2:05 PM");
    expect(shellTimeText(at(2025, 2, 3, 14, 5))).toBe("2:05 PM");
    expect(formatShortDay(at(2025, 2, 3))).toBe("Mon Feb 3");
  });

  test("without it, the page's formatting with the fixed options", () => {
    setDateFormats({ locale: "en-GB", time: null, date: "", dayMonth: null, full: null });
    expect(formatClock(at(2025, 2, 3, 14, 5))).toBe("14:05");
    expect(shellTimeText(at(2025, 2, 3, 14, 5))).toBeNull();
    expect(formatListDate(at(2023, 2, 3), at(2025, 2, 3))).toBe("03/02/2023");
  });

  test("a locale the page does not accept falls back to its default", () => {
    setDateFormats({ locale: "not a locale!", time: null, date: null, dayMonth: null, full: null });
    expect(formatClock(at(2025, 2, 3, 14, 5))).toMatch(/05/);
  });
});

describe("list dates and groups", () => {
  const now = at(2025, 1, 1, 10);
  test.each([
    ["earlier today", at(2025, 1, 1, 8, 15), "8:15"],
    ["tomorrow", at(2025, 1, 2, 9, 0), "9:00"],
    ["this year", at(2025, 1, 1, 9, 0) - 86_400_000 * 0.5, "31/12/2024"],
  ])("formatListDate of %s", (_name, t, expected) => {
    setDateFormats({ locale: "en-GB", time: null, date: null, dayMonth: null, full: null });
    expect(formatListDate(t, now)).toBe(expected);
  });

  test("a day of this year gives day and month", () => {
    setDateFormats({ locale: "en-GB", time: null, date: null, dayMonth: null, full: null });
    expect(formatListDate(at(2025, 3, 5, 9), at(2025, 6, 1))).toBe("5 Mar");
  });

  test.each([
    ["exactly the last midnight", startOfDay(now), "today"],
    ["one millisecond earlier", startOfDay(now) - 1, "yesterday"],
    ["the start of the day 7 days before", at(2024, 12, 25), "week"],
    ["just before it", at(2024, 12, 25) - 1, "earlier"],
  ])("dateGroupOf %s", (_name, t, group) => {
    expect(dateGroupOf(t, now)).toBe(group);
  });
});

test("day and month for mail stay plain English", () => {
  setDateFormats({ locale: "ja-JP", time: null, date: null, dayMonth: "M月d日", full: null });
  expect(formatDayMonthForMail(at(2025, 2, 3))).toBe("3 Feb");
  setDateFormats({ locale: "de-DE", time: null, date: null, dayMonth: "MMM d", full: null });
  expect(formatDayMonthForMail(at(2025, 2, 3))).toBe("Feb 3");
});

test.each([
  [at(2021, 1, 3), 53],
  [at(2021, 1, 4), 1],
  [at(2024, 12, 30), 1],
  [at(2026, 6, 15), 25],
])("isoWeekNumber(%s) = %s", (t, week) => {
  expect(isoWeekNumber(t)).toBe(week);
});

test.each([
  [["Ann Lee", "ANN", "Bob"], "Ann, Bob"],
  [["a1 x", "b2", "c3", "d4", "e5"], "a1, b2 +3"],
  [["bob@example.com"], "bob"],
  [[], ""],
  [["  ", ""], ""],
])("participantsText(%j) = %s", (names, text) => {
  expect(participantsText(names)).toBe(text);
});

describe("time zones", () => {
  test.each([
    [-480, "GMT\u22128"],
    [330, "GMT+5:30"],
    [0, "GMT"],
  ])("gmtOffsetLabel(%s)", (minutes, label) => {
    expect(gmtOffsetLabel(minutes)).toBe(label);
  });

  test("offsets, short names and the list of choices", () => {
    const winter = Date.UTC(2025, 0, 15, 12);
    expect(zoneOffsetMinutes("Asia/Kolkata", winter)).toBe(330);
    expect(zoneOffsetMinutes("America/Los_Angeles", winter)).toBe(-480);
    expect(zoneShortName("Not/AZone", winter)).toBe("Not/AZone");
    const options = timeZoneOptions(winter);
    expect(options).toContainEqual({ id: "Asia/Tokyo", label: "(GMT+9) Tokyo" });
    expect(options).toContainEqual({ id: "America/Los_Angeles", label: "(GMT\u22128) Los Angeles" });
  });
});

test("a slow horizontal swipe previews, steps once, then swallows the rest until a pause", () => {
  const track = wheelSwipeTracker();
  const results = Array.from({ length: 17 }, (_, i) => track(3, 0, i * 10));
  expect(results.slice(0, 2)).toEqual([
    { step: 0, pull: 0, sideways: true },
    { step: 0, pull: 0, sideways: true },
  ]);
  expect(results.slice(2, 16).map((r) => r.pull)).toEqual([9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45, 48]);
  expect(results[16]).toEqual({ step: 1, pull: 0, sideways: true });
  expect(track(3, 0, 180)).toEqual({ step: 0, pull: 0, sideways: true });
  expect(track(-5, 0, 190).pull).toBe(-5);
  expect(track(0, 20, 400)).toEqual({ step: 0, pull: 0, sideways: false });
});
