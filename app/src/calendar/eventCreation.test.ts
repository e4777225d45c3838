// @vitest-environment node
import { afterAll, beforeAll, expect, test } from "vitest";
import type { EventDraft } from "./drafts";
import { createParams, validateEventDraft, type NewEventRequest } from "./eventCreation";
import { setTestTimeZone } from "./testEvents";

let restoreZone: () => void;
beforeAll(() => {
  restoreZone = setTestTimeZone("Europe/Stockholm");
});
afterAll(() => restoreZone());

// Monday 10 March 2025, 9:00–9:30.
const draft = (fields: Partial<EventDraft> = {}): EventDraft => ({
  title: "Planning",
  date: "2025-03-10",
  start: "09:00",
  end: "09:30",
  people: [],
  accountId: 1,
  ...fields,
});

const request = (fields: Partial<EventDraft>) => validateEventDraft(draft(fields)) as NewEventRequest;

test.each([
  { name: "an all-day draft whose last day is before its first", fields: { allDay: true, endDate: "2025-03-09" }, error: "The event ends before it starts." },
  { name: "an end before the start", fields: { start: "10:00", end: "09:00" }, error: "The event ends before it starts." },
  { name: "an end equal to the start", fields: { end: "09:00" }, error: "The event ends before it starts." },
  { name: "a call link over http", fields: { callUrl: "http://zoom.us/j/1" }, error: "A video call link starts with https://" },
  { name: "a call link that is not a link", fields: { callUrl: "zoom.us/j/1" }, error: "A video call link starts with https://" },
  { name: "a call link with a space", fields: { callUrl: "https://zoom.us/j 1" }, error: "A video call link starts with https://" },
])("refused: $name", ({ fields, error }) => {
  expect(validateEventDraft(draft(fields))).toBe(error);
});

test("the request from a valid draft", () => {
  expect(request({ title: "   " }).title).toBe("New event");
  // A Meet request leaves a typed link out, even a wrong one.
  expect(request({ meet: true, callUrl: "http://zoom.us/j/1", notes: "" }).notes).toBeUndefined();
  expect(request({ callUrl: " HTTPS://zoom.us/j/1 ", notes: "  Agenda  " }).notes).toBe("Join: HTTPS://zoom.us/j/1\n\nAgenda");
  expect(request({ callUrl: "https://zoom.us/j/1" }).notes).toBe("Join: https://zoom.us/j/1");
  expect(request({ location: "  " }).location).toBeUndefined();
  expect(request({}).reminders).toBeUndefined();
  expect(request({ reminders: [] }).reminders).toEqual([]);
  expect(request({}).seconds).toBe(10);
  // A rule of the start's weekday stays; one chosen for another day goes.
  expect(request({ repeat: "FREQ=WEEKLY;BYDAY=MO" }).repeat).toBe("FREQ=WEEKLY;BYDAY=MO");
  expect(request({ repeat: "FREQ=WEEKLY;BYDAY=TU" }).repeat).toBeUndefined();
  const allDay = request({ allDay: true, endDate: "2025-03-12" });
  expect([allDay.start, allDay.end]).toEqual([new Date(2025, 2, 10).getTime(), new Date(2025, 2, 13).getTime()]);
});

test("the params of calendar.create", () => {
  expect(createParams(request({ people: ["ann@example.com"], busy: false, meet: true, location: "Room 4" }))).toEqual({
    accountId: 1,
    title: "Planning",
    start: "2025-03-10T08:00:00.000Z",
    end: "2025-03-10T08:30:00.000Z",
    timeZone: "Europe/Stockholm",
    people: ["ann@example.com"],
    location: "Room 4",
    busy: false,
    meet: true,
  });
  expect(createParams(request({ allDay: true, busy: true, meet: false, reminders: [] }))).toEqual({
    accountId: 1,
    title: "Planning",
    start: "2025-03-10",
    end: "2025-03-11",
    allDay: true,
    timeZone: "Europe/Stockholm",
    people: [],
    reminders: [],
  });
});
