import { expect, test } from "vitest";
import { countIcsEvents, importResultText, linkHost } from "./calendarFiles";

const event = (lines: string) => `BEGIN:VEVENT\r\n${lines}END:VEVENT\r\n`;

test.each<[string, string, number]>([
  ["no events", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n", 0],
  ["two events", `BEGIN:VCALENDAR\r\n${event("UID:a\r\n")}${event("UID:b\r\n")}END:VCALENDAR`, 2],
  [
    "a series with two changed occurrences is one",
    event("UID:s\r\nRRULE:FREQ=WEEKLY\r\n") +
      event("UID:s\r\nRECURRENCE-ID:20250317T080000Z\r\n") +
      event("UID:s\r\nrecurrence-id;TZID=Europe/Stockholm:20250324T090000\r\n"),
    1,
  ],
  ["letter case and LF lines", "begin:vevent\nuid:a\nend:vevent\nBegin:VEvent\nUID:b\nEnd:VEvent\n", 2],
  ["RECURRENCE-ID after END:VEVENT belongs to nothing", "BEGIN:VEVENT\nUID:a\nEND:VEVENT\nRECURRENCE-ID:x\n", 1],
  ["only at the start of a line", event("DESCRIPTION:see RECURRENCE-ID\r\n"), 1],
])("countIcsEvents: %s", (_, ics, count) => {
  expect(countIcsEvents(ics)).toBe(count);
});

test.each<[string, string]>([
  ["webcal://calendars.example.com/holidays.ics", "calendars.example.com"],
  ["https://user@Example.COM:8443/a?b#c", "example.com"],
  ["not a link", "not a link"],
  ["", ""],
])("linkHost(%j)", (link, host) => {
  expect(linkHost(link)).toBe(host);
});

test.each<[string, { added: number; once: number; skipped: number }, string | null, string]>([
  ["nothing", { added: 0, once: 0, skipped: 0 }, "Maya", "Added 0 events to Maya."],
  [
    "one repeat added once",
    { added: 3, once: 1, skipped: 0 },
    "Maya",
    "Added 3 events to Maya. 1 repeating event was added once: the calendar can't repeat it that way.",
  ],
  [
    "many of each, target gone",
    { added: 1, once: 2, skipped: 4 },
    null,
    "Added 1 event to your calendar. 2 repeating events were added once: the calendar can't repeat them that way. " +
      "4 left out (already there, or one changed occurrence of a series).",
  ],
])("importResultText: %s", (_, counts, label, text) => {
  expect(importResultText(counts, label)).toBe(text);
});
