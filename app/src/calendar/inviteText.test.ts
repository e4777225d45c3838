// @vitest-environment node
import { afterAll, describe, expect, test } from "vitest";
import { formatClock, formatLongDay } from "../core/dates";
import { calendarRange } from "./calendarSidecar";
import { draftInstant } from "./drafts";
import { clashingEvents, clashText, eventsOverlap, inviteDays, inviteOrganizerText, invitePlaceText, inviteTimeText } from "./inviteText";
import { calendarEvent, invitation, setTestTimeZone } from "./testEvents";

// A zone whose clocks change: summer time from 30 March to 26 October 2025.
afterAll(setTestTimeZone("Europe/Stockholm"));

const at = draftInstant;

test("from is local midnight of the day in UTC", () => {
  expect(calendarRange(at("2025-03-03", "15:20"), 1)).toEqual({ from: "2025-03-02T23:00:00.000Z", days: 1 });
  expect(calendarRange(at("2025-07-03", "00:00"), 21).from).toBe("2025-07-02T22:00:00.000Z");
});

describe("the time line", () => {
  test.each([
    ["same day", { start: "2025-03-10T10:00:00+01:00", end: "2025-03-10T11:00:00+01:00" },
      () => `${formatLongDay(at("2025-03-10", "10:00"))}, ${formatClock(at("2025-03-10", "10:00"))}–${formatClock(at("2025-03-10", "11:00"))}`],
    ["over midnight", { start: "2025-03-10T23:00:00+01:00", end: "2025-03-11T01:00:00+01:00" },
      () => `${formatLongDay(at("2025-03-10", "23:00"))} ${formatClock(at("2025-03-10", "23:00"))} to ${formatLongDay(at("2025-03-11", "01:00"))} ${formatClock(at("2025-03-11", "01:00"))}`],
    ["one all-day day over the clock change", { start: "2025-10-26", end: "2025-10-27", allDay: true },
      () => `${formatLongDay(at("2025-10-26", "00:00"))}, all day`],
    ["all-day days", { start: "2025-03-10", end: "2025-03-13", allDay: true },
      () => `${formatLongDay(at("2025-03-10", "00:00"))} to ${formatLongDay(at("2025-03-12", "00:00"))}`],
  ])("%s", (_, times, expected) => {
    expect(inviteTimeText({ allDay: false, ...times })).toBe(expected());
  });
});

test("an overnight invitation asks for both days; a day's invitation for one", () => {
  expect(inviteDays({ start: "2025-03-10T23:00:00+01:00", end: "2025-03-11T01:00:00+01:00", allDay: false })).toEqual({
    from: at("2025-03-10", "00:00"),
    days: 2,
  });
  expect(inviteDays({ start: "2025-03-10T22:00:00+01:00", end: "2025-03-11T00:00:00+01:00", allDay: false }).days).toBe(1);
  expect(inviteDays({ start: "2025-03-10", end: "2025-03-13", allDay: true }).days).toBe(3);
});

test("place and organizer lines", () => {
  expect(invitePlaceText({ location: "Room 4", meetingUrl: "https://meet.google.com/x" })).toBe("Room 4 · meet.google.com");
  expect(invitePlaceText({ location: "HTTPS://www.meet.google.com/x", meetingUrl: "https://meet.google.com/x" })).toBe("meet.google.com");
  expect(invitePlaceText({ location: "", meetingUrl: "" })).toBe("");
  const invite = invitation();
  expect(inviteOrganizerText(invite)).toBe("From Ann Example, with 1 other");
  expect(inviteOrganizerText({ ...invite, attendees: [...invite.attendees, { name: "", email: "bo@x.se", response: "" }] })).toBe(
    "From Ann Example, with 2 others",
  );
  expect(inviteOrganizerText({ organizer: { name: "", email: "ann@example.com" }, attendees: [] })).toBe("From ann@example.com");
  expect(inviteOrganizerText({ attendees: [] })).toBe("");
});

describe("clashes", () => {
  const invite = invitation({ start: "2025-03-10T10:00:00+01:00", end: "2025-03-10T11:00:00+01:00" });
  const timed = (id: string, from: string, to: string, fields = {}) =>
    calendarEvent({ id, title: id, start: `2025-03-10T${from}:00+01:00`, end: `2025-03-10T${to}:00+01:00`, ...fields });

  test("only other busy, timed, not declined events of the user's accounts that overlap", () => {
    const events = [
      timed("own", "10:00", "11:00", { uid: invite.uid }),
      timed("Planning", "10:00", "11:00"),
      timed("before", "09:00", "10:00"),
      timed("free", "10:00", "10:30", { busy: false }),
      timed("declined", "10:00", "10:30", { response: "declined" }),
      timed("subscribed", "10:00", "10:30", { accountId: -1 }),
      calendarEvent({ id: "all-day", start: "2025-03-10", end: "2025-03-11", allDay: true }),
      timed("Design crit", "10:30", "11:15"),
      timed("", "10:45", "11:30"),
      timed("Standup", "09:30", "10:15"),
    ];
    const clashes = clashingEvents(invite, events);
    expect(clashes.map((e) => e.id)).toEqual(["Design crit", "", "Standup"]);
    const c = (clock: string) => formatClock(at("2025-03-10", clock));
    expect(clashText(clashes)).toBe(`Clashes with Design crit (${c("10:30")}–${c("11:15")}) and an event (${c("10:45")}–${c("11:30")}) and 1 more.`);
    expect(clashText(clashes.slice(0, 1))).toBe(`Clashes with Design crit (${c("10:30")}–${c("11:15")}).`);
    expect(clashText([])).toBe("Nothing else in your calendar then.");
  });

  test("overlap needs both to start before the other ends", () => {
    expect(eventsOverlap(timed("a", "09:00", "10:00"), timed("b", "10:00", "11:00"))).toBe(false);
    expect(eventsOverlap(timed("a", "09:00", "10:01"), timed("b", "10:00", "11:00"))).toBe(true);
  });
});
