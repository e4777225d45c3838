// @vitest-environment jsdom
import { describe, expect, test } from "vitest";
import type { CalendarEvent } from "./events";
import { dueReminders, reminderCardFromUrl, reminderCardOf, reminderCountdownText, reminderQuery } from "./reminderCard";
import { calendarEvent } from "./testEvents";

const min = 60_000;
const start = Date.UTC(2025, 2, 10, 9, 0);
const iso = (t: number) => new Date(t).toISOString();
const event = (fields: Partial<CalendarEvent> = {}, length = 60) =>
  calendarEvent({ start: iso(start), end: iso(start + length * min), reminders: [10, 5], ...fields });
const keyAt = (lead: number) => `1:e1:${start}:${lead}`;

describe("dueReminders", () => {
  test.each([
    ["before the first reminder", event(), -11, "card", []],
    ["10 minutes before", event(), -10, "card", [keyAt(10)]],
    ["the second reminder takes over", event(), -5, "card", [keyAt(5)]],
    ["at the start", event(), 0, "late", [keyAt(5)]],
    // Loaded six minutes late: a card, but the outside alert has passed.
    ["6 min after start, card", event(), 6, "card", [keyAt(5)]],
    ["6 min after start, alert", event(), 6, "late", []],
    ["card leaves 10 min after start", event(), 10, "card", []],
    ["a 3-minute event ends before that", event({}, 3), 3, "card", []],
    ["a 3-minute event still shows at 2 min", event({}, 3), 2, "card", [keyAt(5)]],
    ["all-day", event({ allDay: true, start: "2025-03-10", end: "2025-03-11" }), 0, "card", []],
    ["declined", event({ response: "declined" }), 0, "card", []],
    ["no reminders", event({ reminders: [] }), 0, "card", []],
  ] as const)("%s", (_name, ev, atMin, mode, keys) => {
    expect(dueReminders([ev], start + atMin * min, new Set(), mode).map((d) => d.key)).toEqual(keys);
  });

  test("excluded keys are skipped and the rest come earliest first", () => {
    const later = event({ id: "late", start: iso(start + 2 * min), end: iso(start + 30 * min) });
    const due = dueReminders([later, event()], start - 5 * min, new Set([keyAt(5)]), "card");
    expect(due.map((d) => d.event.id)).toEqual(["late"]);
    expect(dueReminders([later, event()], start - 5 * min).map((d) => d.event.id)).toEqual(["e1", "late"]);
  });
});

test.each([
  [90, "In 1 h 30 min"],
  [120, "In 2 h"],
  [29.6, "In 30 min"],
  [1, "In 1 min"],
  [-20 / 60, "Now"],
  [-3, "Started 3 min ago"],
])("countdown %s min ahead reads %s", (ahead, text) => {
  expect(reminderCountdownText(start + ahead * min, start)).toBe(text);
});

test("a card goes through the reminder window's address and back", () => {
  const withLink = reminderCardOf({
    key: keyAt(5),
    event: event({ title: "", meetingUrl: "https://meet.example.com/x", location: "Room 2" }),
    startMs: start,
    endMs: start + 60 * min,
  });
  expect(withLink.title).toBe("Busy");
  expect(reminderCardFromUrl("?reminder=" + reminderQuery(withLink))).toEqual(withLink);

  // Without colour or place the card falls back to the accent and no place.
  const bare = encodeURIComponent(JSON.stringify({ key: "k", title: "T", start: 1, end: 2 }));
  expect(reminderCardFromUrl("reminder=" + bare)).toMatchObject({ colour: "var(--color-accent)", place: "" });
  const badStart = encodeURIComponent(JSON.stringify({ key: "k", title: "T", start: "1", end: 2 }));
  expect(reminderCardFromUrl("reminder=" + badStart)).toBeNull();
});
