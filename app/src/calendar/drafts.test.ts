// @vitest-environment node
import { afterAll, describe, expect, test } from "vitest";
import {
  clockText,
  dateText,
  dayAfter,
  draftFromEvent,
  draftInstant,
  draftTimes,
  eventCopyFields,
  timedDraftFields,
  type EventDraft,
} from "./drafts";
import { ordinalText, repeatOptions } from "./repeatRules";
import { calendarEvent, setTestTimeZone } from "./testEvents";

// A zone whose clocks change: summer time from 30 March to 26 October 2025.
afterAll(setTestTimeZone("Europe/Stockholm"));

const hour = 3_600_000;
const at = (date: string, clock: string) => draftInstant(date, clock);
const draft = (fields: Partial<EventDraft>): EventDraft => ({
  title: "",
  date: "2025-03-29",
  start: "09:00",
  end: "09:30",
  people: [],
  accountId: 1,
  ...fields,
});
const span = (d: EventDraft) => {
  const { start, end } = draftTimes(d);
  return [`${dateText(start)} ${clockText(start)}`, `${dateText(end)} ${clockText(end)}`];
};

describe("draft times", () => {
  test.each([
    ["22:00 to 00:00 ends at the midnight after the day", draft({ start: "22:00", end: "00:00" }), ["2025-03-29 22:00", "2025-03-30 00:00"]],
    ["00:00 to 00:00 has no length", draft({ start: "00:00", end: "00:00" }), ["2025-03-29 00:00", "2025-03-29 00:00"]],
    ["23:00 to 01:00 without an end day ends before it starts", draft({ start: "23:00", end: "01:00" }), ["2025-03-29 23:00", "2025-03-29 01:00"]],
    ["23:00 to 01:00 with the next day as end day is overnight", draft({ start: "23:00", end: "01:00", endDate: "2025-03-30" }), ["2025-03-29 23:00", "2025-03-30 01:00"]],
    ["Mon 09:00 to Wed 17:00", draft({ date: "2025-03-24", end: "17:00", endDate: "2025-03-26" }), ["2025-03-24 09:00", "2025-03-26 17:00"]],
    ["an all-day end day before the day lasts one day", draft({ allDay: true, endDate: "2025-03-27" }), ["2025-03-29 00:00", "2025-03-30 00:00"]],
    ["an all-day draft over the clock change", draft({ allDay: true, endDate: "2025-03-31" }), ["2025-03-29 00:00", "2025-04-01 00:00"]],
  ])("%s", (_, d, expected) => {
    expect(span(d)).toEqual(expected);
  });

  test("a day is a date, whatever its length", () => {
    expect(dayAfter("2025-03-29")).toBe("2025-03-30");
    expect(dayAfter("2025-03-30")).toBe("2025-03-31");
    expect(dayAfter("2025-10-26")).toBe("2025-10-27");
    expect(dayAfter("2025-12-31")).toBe("2026-01-01");
    const { start, end } = draftTimes(draft({ date: "2025-03-30", allDay: true }));
    expect(end - start).toBe(23 * hour);
    expect(draftInstant("2025-03", "")).toBe(at("2025-03-01", "00:00"));
  });
});

describe("drafts from events", () => {
  test("an all-day event of the 10th to the 13th: its last day is the 12th", () => {
    const d = draftFromEvent(calendarEvent({ start: "2025-03-10", end: "2025-03-13", allDay: true }));
    expect(d).toMatchObject({ date: "2025-03-10", endDate: "2025-03-12", start: "09:00", end: "09:30", allDay: true });
    expect(span(d)).toEqual(["2025-03-10 00:00", "2025-03-13 00:00"]);
  });

  test.each([
    ["22:00 → 00:00 uses the 00:00 rule", "2025-03-29T22:00:00+01:00", "2025-03-30T00:00:00+01:00", undefined],
    ["00:00 → next 00:00 keeps its whole day", "2025-03-28T00:00:00+01:00", "2025-03-29T00:00:00+01:00", "2025-03-29"],
    ["Mon 09:00 → Wed 17:00 keeps its span", "2025-03-24T09:00:00+01:00", "2025-03-26T17:00:00+01:00", "2025-03-26"],
    ["overnight 23:00 → 01:00 over the clock change", "2025-03-29T23:00:00+01:00", "2025-03-30T01:00:00+01:00", "2025-03-30"],
    ["an hour on one day", "2025-10-26T09:00:00+01:00", "2025-10-26T10:00:00+01:00", undefined],
  ])("%s", (_, start, end, endDate) => {
    const event = calendarEvent({ start, end, people: [{ name: "Ann", email: "Ann@Example.com", response: "accepted" }] });
    const d = draftFromEvent(event);
    expect(d.endDate).toBe(endDate);
    expect(d.people).toEqual(["Ann@Example.com"]);
    // Opened and saved unchanged, the times are the event's.
    const { start: s, end: e } = draftTimes(d);
    expect([s, e]).toEqual([Date.parse(start), Date.parse(end)]);
  });

  test("a moved draft gets an end day exactly when its end is past the day", () => {
    expect(timedDraftFields(at("2025-03-29", "10:00"), at("2025-03-29", "11:00"))).toEqual({ date: "2025-03-29", start: "10:00", end: "11:00" });
    expect(timedDraftFields(at("2025-03-29", "23:30"), at("2025-03-30", "00:30")).endDate).toBe("2025-03-30");
  });

  test("copy fields", () => {
    const plain = eventCopyFields(calendarEvent({ reminders: [], meetingUrl: "https://acme.zoom.us/j/1" }));
    expect(plain).toEqual({ title: "Meeting", people: [], accountId: 1, busy: true, meet: false });
    const meet = eventCopyFields(
      calendarEvent({ reminders: [10], meetingUrl: "https://meet.google.com/abc", location: "Room 4", notes: "Agenda" }),
    );
    expect(meet).toMatchObject({ meet: true, reminders: [10], location: "Room 4", notes: "Agenda" });
    expect(meet).not.toHaveProperty("meetingUrl");
  });
});

describe("repeat options", () => {
  const rules = (date: string) => repeatOptions(at(date, "12:00")).map((o) => o.rule);

  test("the 31st: seven rules, none for the Nth weekday", () => {
    // Monday 31 March 2025, the day after the clocks changed.
    expect(rules("2025-03-31")).toEqual([
      "FREQ=DAILY",
      "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR",
      "FREQ=WEEKLY;BYDAY=MO",
      "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO",
      "FREQ=MONTHLY;BYMONTHDAY=31",
      "FREQ=MONTHLY;BYDAY=-1MO",
      "FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=31",
    ]);
  });

  test("the 29th of a 30-day month is the last weekday, not the Nth; the 1st the other way round", () => {
    // Tuesday 29 April 2025; Saturday 1 March 2025.
    expect(rules("2025-04-29")).toContain("FREQ=MONTHLY;BYDAY=-1TU");
    expect(rules("2025-04-29").some((r) => /BYDAY=\dTU/.test(r))).toBe(false);
    expect(rules("2025-03-01")).toContain("FREQ=MONTHLY;BYDAY=1SA");
    expect(rules("2025-03-01")).not.toContain("FREQ=MONTHLY;BYDAY=-1SA");
    // The 25th of a 31-day month is both the 4th and the last.
    expect(rules("2025-03-25")).toEqual(expect.arrayContaining(["FREQ=MONTHLY;BYDAY=4TU", "FREQ=MONTHLY;BYDAY=-1TU"]));
  });

  test("labels", () => {
    const labels = repeatOptions(at("2025-03-01", "12:00")).map((o) => o.label);
    const saturday = new Intl.DateTimeFormat(undefined, { weekday: "long" }).format(at("2025-03-01", "12:00"));
    expect(labels).toContain(`Every month on the 1st ${saturday}`);
    expect(labels).toContain("Every month on the 1st");
    expect(labels[labels.length - 1]).toMatch(/^Every year on /);
    expect([1, 2, 3, 4, 11, 12, 13, 21, 22, 23, 31, 101, 111].map(ordinalText)).toEqual([
      "1st", "2nd", "3rd", "4th", "11th", "12th", "13th", "21st", "22nd", "23rd", "31st", "101st", "111th",
    ]);
  });
});
