// @vitest-environment node
import { afterAll, describe, expect, it } from "vitest";
import { canMoveEvent, movedRange, moveUpdateParams, resizedRange, shiftedDays } from "./eventDrag";
import { calendarEvent, setTestTimeZone } from "./testEvents";

const restoreZone = setTestTimeZone("Europe/Stockholm");
afterAll(() => restoreZone());

// Local times in Stockholm; 30 March 2025 has a 23-hour day.
const at = (m: number, d: number, h = 0, min = 0) => new Date(2025, m - 1, d, h, min).getTime();
const show = (r: { start: number; end: number }) => {
  const f = (t: number) => {
    const d = new Date(t);
    return `${d.getDate()}/${d.getMonth() + 1} ${String(d.getHours()).padStart(2, "0")}:${String(d.getMinutes()).padStart(2, "0")}`;
  };
  return `${f(r.start)}–${f(r.end)}`;
};

describe("movedRange", () => {
  it.each([
    ["a few pixels is no change", at(3, 12, 10), at(3, 12, 11), 3, 0, "12/3 10:00–12/3 11:00"],
    ["travel counts in quarter hours from the event's own time", at(3, 12, 10, 7), at(3, 12, 11, 7), 11, 0, "12/3 10:22–12/3 11:22"],
    ["up past midnight stops at the day's start", at(3, 12, 1), at(3, 12, 2), -200, 0, "12/3 00:00–12/3 01:00"],
    ["down past midnight stops so the event ends at midnight", at(3, 12, 22), at(3, 12, 23), 200, 0, "12/3 23:00–13/3 00:00"],
    ["sideways keeps the clock time", at(3, 12, 10), at(3, 12, 11), 0, 2, "14/3 10:00–14/3 11:00"],
    ["across a clock change keeps the clock time", at(3, 28, 10), at(3, 28, 11), 0, 3, "31/3 10:00–31/3 11:00"],
    ["an event crossing midnight moves by exactly the travel", at(3, 12, 22), at(3, 13, 2), 3 * 11, 0, "12/3 22:45–13/3 02:45"],
    ["a few pixels leave a midnight-crossing event where it is", at(3, 12, 22), at(3, 13, 2), 4, 0, "12/3 22:00–13/3 02:00"],
    ["a long event moves by the travel and days, not against the pointer", at(3, 10, 9), at(3, 12, 17), 0, 2, "12/3 09:00–14/3 17:00"],
  ])("%s", (_name, start, end, travel, days, expected) => {
    expect(show(movedRange(start, end, travel, 44, days))).toBe(expected);
  });
});

describe("resizedRange and shiftedDays", () => {
  it.each([
    ["longer by two quarters", at(3, 12, 10), at(3, 12, 11), 22, "12/3 10:00–12/3 11:30"],
    ["never shorter than a quarter hour", at(3, 12, 10), at(3, 12, 11), -500, "12/3 10:00–12/3 10:15"],
    ["never past the midnight closing its day", at(3, 12, 22), at(3, 12, 23), 500, "12/3 22:00–13/3 00:00"],
    ["the 23-hour day ends at its own midnight", at(3, 30, 20), at(3, 30, 21), 500, "30/3 20:00–31/3 00:00"],
  ])("%s", (_name, start, end, travel, expected) => {
    expect(show(resizedRange(start, end, travel, 44))).toBe(expected);
  });

  it("moves all-day ranges by calendar days across a clock change", () => {
    expect(show(shiftedDays(at(3, 29), at(3, 30), 1))).toBe("30/3 00:00–31/3 00:00");
  });
});

describe("who may move what", () => {
  const own = calendarEvent({ organizedByMe: true });
  it.each([
    ["own Google event", own, "gmail", true],
    ["someone else's event", { ...own, organizedByMe: false }, "gmail", false],
    ["an IMAP calendar", own, "imap", false],
    ["an unknown account", own, undefined, false],
    ["iCloud without a server reference", { ...own, href: undefined }, "icloud", false],
    ["iCloud with one", { ...own, href: "/cal/1.ics" }, "icloud", true],
    ["repeating on iCloud", { ...own, href: "/cal/1.ics", recurring: true }, "icloud", false],
    ["repeating on Outlook", { ...own, recurring: true }, "outlook", true],
  ])("%s", (_name, event, provider, expected) => {
    expect(canMoveEvent(event, provider)).toBe(expected);
  });

  it("sends the event's key, people and place with the new times", () => {
    const event = calendarEvent({ accountId: 2, id: "e", calendarId: "c", allDay: true, location: "Room", people: [{ email: "a@x.se", name: "A", response: "accepted" }] });
    expect(moveUpdateParams(event, at(3, 14), at(3, 15))).toMatchObject({
      accountId: 2, id: "e", calendarId: "c", start: "2025-03-14", end: "2025-03-15", allDay: true, people: ["a@x.se"], location: "Room",
    });
  });
});
