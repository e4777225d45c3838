// @vitest-environment node
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { draftFromEvent } from "./drafts";
import { canChangeEvent, canSetReminders, draftChanged, saveParams } from "./eventChanges";
import { calendarEvent, setTestTimeZone } from "./testEvents";

let restoreZone: () => void;
beforeAll(() => {
  restoreZone = setTestTimeZone("Europe/Stockholm");
});
afterAll(() => restoreZone());

describe("rights", () => {
  test.each([
    { name: "own Google event", fields: {}, provider: "gmail", change: true, remind: true },
    { name: "someone else's event", fields: { organizedByMe: false }, provider: "gmail", change: false, remind: true },
    { name: "IMAP calendar", fields: {}, provider: "imap", change: false, remind: false },
    { name: "unknown provider", fields: {}, provider: undefined, change: false, remind: false },
    { name: "own Outlook event", fields: {}, provider: "outlook", change: true, remind: true },
    { name: "single iCloud event with href", fields: { href: "/x.ics" }, provider: "icloud", change: true, remind: true },
    { name: "single iCloud event without href", fields: {}, provider: "icloud", change: true, remind: false },
    { name: "repeating iCloud event", fields: { recurring: true, href: "/x.ics" }, provider: "icloud", change: false, remind: true },
    { name: "repeating Google event", fields: { recurring: true }, provider: "gmail", change: true, remind: true },
  ])("$name", ({ fields, provider, change, remind }) => {
    const event = calendarEvent(fields);
    expect([canChangeEvent(event, provider), canSetReminders(event, provider)]).toEqual([change, remind]);
  });
});

describe("the params of Save", () => {
  const key = { accountId: 1, id: "e1", calendarId: "primary", href: undefined };
  const timed = calendarEvent({ notes: "Agenda", location: "" });
  const threeDays = calendarEvent({ allDay: true, start: "2025-03-10", end: "2025-03-13", busy: false, location: "Lisbon" });
  const monToWed = calendarEvent({ start: "2025-03-10T09:00:00+01:00", end: "2025-03-12T17:00:00+01:00" });
  test.each([
    {
      name: "notes only",
      event: timed,
      change: { notes: "New agenda" },
      want: { start: "2025-03-10T08:00:00.000Z", end: "2025-03-10T09:00:00.000Z", location: "", notes: "New agenda" },
    },
    {
      name: "busy only",
      event: timed,
      change: { busy: false },
      want: { start: "2025-03-10T08:00:00.000Z", end: "2025-03-10T09:00:00.000Z", location: "", busy: false },
    },
    {
      name: "a 3-day all-day event unchanged in length",
      event: threeDays,
      change: { title: "Trip" },
      want: { title: "Trip", start: "2025-03-10", end: "2025-03-13", allDay: true, location: "Lisbon" },
    },
    {
      name: "a Monday to Wednesday timed event after a title change",
      event: monToWed,
      change: { title: "Conference" },
      want: { title: "Conference", start: "2025-03-10T08:00:00.000Z", end: "2025-03-12T16:00:00.000Z", location: "" },
    },
  ])("$name", ({ event, change, want }) => {
    const draft = { ...draftFromEvent(event), ...change };
    expect(draftChanged(draft, draftFromEvent(event))).toBe(true);
    expect(saveParams(event, draft)).toEqual({
      ...key,
      title: event.title,
      timeZone: "Europe/Stockholm",
      people: [],
      ...want,
    });
  });

  test("an unchanged draft is not changed; absent and empty location are the same", () => {
    const event = calendarEvent();
    expect(draftChanged({ ...draftFromEvent(event), location: undefined }, draftFromEvent(event))).toBe(false);
    expect(draftChanged({ ...draftFromEvent(event), people: ["ann@example.com"] }, draftFromEvent(event))).toBe(true);
  });
});
