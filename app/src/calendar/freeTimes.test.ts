// @vitest-environment node
import { afterAll, expect, test } from "vitest";
import { formatClock, formatDayMonth } from "../core/dates";
import { draftInstant } from "./drafts";
import { dayPhrase, durationText, freeTimesText, localZoneName, mergeRanges, orList } from "./freeTimes";
import { setTestTimeZone } from "./testEvents";

// A zone whose clocks change: summer time from 30 March to 26 October 2025.
afterAll(setTestTimeZone("Europe/Stockholm"));

const at = draftInstant;
const range = (date: string, from: string, to: string) => ({ start: at(date, from), end: at(date, to) });
const clocks = (date: string, from: string, to: string) => `${formatClock(at(date, from))}–${formatClock(at(date, to))}`;

test("lengths in words", () => {
  expect([60, 120, 90, 45, 30, 0].map(durationText)).toEqual(["1 hour", "2 hours", "90 min", "45 min", "30 min", "0 min"]);
});

test("ranges merge when they overlap or touch; empty ones go; the input stays", () => {
  const input = [range("2025-03-10", "10:00", "11:00"), range("2025-03-10", "09:00", "10:00"), range("2025-03-10", "12:00", "12:00")];
  const copy = structuredClone(input);
  expect(mergeRanges(input)).toEqual([range("2025-03-10", "09:00", "11:00")]);
  expect(input).toEqual(copy);
});

test("or-lists", () => {
  expect([[], ["a"], ["a", "b"], ["a", "b", "c"]].map(orList)).toEqual(["", "a", "a or b", "a, b or c"]);
});

test("one range tomorrow", () => {
  const now = at("2025-03-10", "15:00");
  expect(freeTimesText([range("2025-03-11", "09:00", "09:30")], 30, now, "CET")).toBe(
    `Does 30 min tomorrow (${formatDayMonth(at("2025-03-11", "00:00"))}) work? I can do ${clocks("2025-03-11", "09:00", "09:30")} (CET).`,
  );
});

test("two ranges three days ahead, and no zone", () => {
  const now = at("2025-03-10", "15:00");
  const text = freeTimesText([range("2025-03-13", "14:00", "15:00"), range("2025-03-13", "09:00", "10:00")], 60, now, "");
  expect(text).toBe(
    `Does 1 hour on Thursday (${formatDayMonth(at("2025-03-13", "00:00"))}) work? I can do ` +
      `${clocks("2025-03-13", "09:00", "10:00")} or ${clocks("2025-03-13", "14:00", "15:00")}.`,
  );
});

test("three days", () => {
  const now = at("2025-03-10", "08:00");
  const text = freeTimesText(
    [range("2025-03-10", "10:00", "11:00"), range("2025-03-11", "10:00", "11:00"), range("2025-03-14", "10:00", "11:00")],
    45,
    now,
    "CET",
  );
  const slot = (date: string) => clocks(date, "10:00", "11:00");
  expect(text).toBe(
    `Does 45 min work for you? I can do today ${slot("2025-03-10")}, ` +
      `tomorrow (${formatDayMonth(at("2025-03-11", "00:00"))}) ${slot("2025-03-11")} or ` +
      `Friday (${formatDayMonth(at("2025-03-14", "00:00"))}) ${slot("2025-03-14")} (CET).`,
  );
  expect(freeTimesText([range("2025-03-10", "10:00", "10:00")], 30, now, "CET")).toBe("");
});

test("tomorrow is tomorrow on the days the clocks change", () => {
  for (const day of ["2025-03-29", "2025-03-30", "2025-10-25", "2025-10-26"]) {
    const next = at(day, "00:00") + 36 * 3_600_000;
    const tomorrow = at(new Date(next).toISOString().slice(0, 10), "00:00");
    expect(dayPhrase(tomorrow, at(day, "23:30"))).toMatch(/^tomorrow \(/);
  }
  expect(dayPhrase(at("2025-03-30", "00:00"), at("2025-03-30", "23:59"))).toBe("today");
});

test("the local zone's short name", () => {
  expect(localZoneName(at("2025-01-10", "12:00"))).not.toBe(localZoneName(at("2025-07-10", "12:00")));
});
