// @vitest-environment node
import { afterAll, describe, expect, test } from "vitest";
import { calendarColour, calendarKey, calendarKeyParts, calendarPalette, eventBlockStyle, responseSuffix } from "./calendarColours";
import { dedupeEvents, eventsInRange } from "./events";
import { eventTime } from "./eventTime";
import { displayHost, isGoogleMeetLink, meetingProvider } from "./meetingLinks";
import { calendarEvent, setTestTimeZone } from "./testEvents";

// A zone whose clocks change: summer time from 30 March to 26 October 2025.
afterAll(setTestTimeZone("Europe/Stockholm"));

describe("event times", () => {
  test("an all-day event on the day the clocks change runs from local midnight to the next", () => {
    const start = eventTime("2025-03-30", true);
    const end = eventTime("2025-03-31", true);
    expect(new Date(start).getHours()).toBe(0);
    expect(end - start).toBe(23 * 3_600_000);
    expect(eventTime("not a time", false)).toBeNaN();
  });
  test("a time read again after the zone changed: with an offset the same instant, without one the new zone's", () => {
    const restore = setTestTimeZone("America/New_York");
    try {
      const times = ["2025-06-02T09:00:00+02:00", "2025-06-02T07:00:00Z", "2025-06-02T09:00:00", "2025-06-02"];
      const before = times.map((t) => eventTime(t, false));
      setTestTimeZone("Asia/Tokyo");
      const after = times.map((t) => eventTime(t, false));
      expect(after.slice(0, 2)).toEqual(before.slice(0, 2));
      expect(after[0]).toBe(Date.UTC(2025, 5, 2, 7));
      expect(before[2]! - after[2]!).toBe(13 * 3_600_000);
      expect(before[3]! - after[3]!).toBe(13 * 3_600_000);
    } finally {
      restore();
    }
  });

  test("eventsInRange keeps what touches the range, in input order", () => {
    const from = eventTime("2025-03-10T09:00:00+01:00", false);
    const to = from + 3_600_000;
    const events = [
      calendarEvent({ id: "ends-at-start", start: "2025-03-10T08:00:00+01:00", end: "2025-03-10T09:00:00+01:00" }),
      calendarEvent({ id: "later", start: "2025-03-10T09:30:00+01:00", end: "2025-03-10T11:00:00+01:00" }),
      calendarEvent({ id: "zero-at-start", start: "2025-03-10T09:00:00+01:00", end: "2025-03-10T09:00:00+01:00" }),
      calendarEvent({ id: "at-end", start: "2025-03-10T10:00:00+01:00", end: "2025-03-10T10:30:00+01:00" }),
      calendarEvent({ id: "all-day", start: "2025-03-10", end: "2025-03-11", allDay: true }),
      calendarEvent({ id: "unreadable", start: "soon", end: "later" }),
    ];
    expect(eventsInRange(events, from, to).map((e) => e.id)).toEqual(["later", "zero-at-start", "all-day"]);
  });
});

describe("dedupeEvents", () => {
  test("a copy with an answer replaces one without, at the first one's place", () => {
    const events = [
      calendarEvent({ id: "a", title: "Sync ", response: null }),
      calendarEvent({ id: "other", title: "Other" }),
      calendarEvent({ id: "b", title: "  sync", response: "accepted" }),
      calendarEvent({ id: "c", title: "SYNC", response: "declined" }),
    ];
    expect(dedupeEvents(events).map((e) => e.id)).toEqual(["b", "other"]);
  });

  test("the same instant written with another offset, or all-day, is another event", () => {
    const events = [
      calendarEvent({ id: "a" }),
      calendarEvent({ id: "b", start: "2025-03-10T08:00:00Z", end: "2025-03-10T09:00:00Z" }),
      calendarEvent({ id: "c", allDay: true }),
      calendarEvent({ id: "d", response: "" }),
    ];
    expect(dedupeEvents(events).map((e) => e.id)).toEqual(["a", "b", "c"]);
  });
});

test.each([
  ["https://meet.google.com/abc-defg-hij", "Google Meet"],
  ["https://eu.meet.google.com/abc", "Google Meet"],
  ["https://acme.zoom.us/j/1", "Zoom"],
  ["https://zoom.com/j/1", "Zoom"],
  ["https://teams.microsoft.com/l/meetup-join/1", "Teams"],
  ["https://teams.live.com/meet/1", "Teams"],
  ["https://acme.webex.com/meet/x", "Webex"],
  ["https://facetime.apple.com/join#v=1", "FaceTime"],
  ["https://www.whereby.com/room", "whereby.com"],
  ["https://notzoom.us/j/1", "notzoom.us"],
  ["call me maybe", "call me maybe"],
])("meetingProvider(%s) is %s", (url, name) => {
  expect(meetingProvider(url)).toBe(name);
});

test("displayHost drops one www., and a Google Meet link is only on Meet's own host", () => {
  expect(displayHost("https://www.www.example.com/x")).toBe("www.example.com");
  expect(isGoogleMeetLink("https://meet.google.com/abc")).toBe(true);
  expect(isGoogleMeetLink("https://www.meet.google.com/abc")).toBe(false);
  expect(isGoogleMeetLink("https://eu.meet.google.com/abc")).toBe(false);
  expect(isGoogleMeetLink(null)).toBe(false);
});

describe("calendar colours", () => {
  test("a key keeps its palette colour; a chosen colour wins", () => {
    const key = calendarKey(3, "Work: Projects");
    expect(key).toBe("3:Work: Projects");
    expect(calendarKeyParts(key)).toEqual({ accountId: 3, name: "Work: Projects" });
    expect(calendarColour(key, {})).toBe(calendarColour(key, {}));
    expect(calendarPalette).toContain(calendarColour(key, {}));
    // h = (h × 31 + code) mod 2³², one step per code point.
    expect(calendarColour("a", {})).toBe(calendarPalette[97 % 8]);
    expect(calendarColour("ab", {})).toBe(calendarPalette[(97 * 31 + 98) % 8]);
    expect(calendarColour("😀", {})).toBe(calendarPalette["😀".charCodeAt(0) % 8]);
    expect(calendarColour(key, { [key]: "#123456" })).toBe("#123456");
    expect(calendarColour(key, { [key]: "" })).toBe(calendarColour(key, {}));
  });

  test("blocks by answer", () => {
    const c = calendarColour("1:Work", {});
    expect(eventBlockStyle("1:Work")).toEqual({
      background: `color-mix(in oklab, ${c} 18%, transparent)`,
      borderLeft: `3px solid ${c}`,
    });
    expect(eventBlockStyle("1:Work", true, "needs-action").background).toBe(
      `color-mix(in oklab, ${c} 22%, var(--block-ground, var(--canvas)))`,
    );
    expect(eventBlockStyle("1:Work", false, "declined").borderLeft).toBe(
      `3px solid color-mix(in oklab, ${c} 40%, var(--block-ground, var(--canvas)))`,
    );
    expect([null, "needs-action", "tentative", "declined", "accepted"].map(responseSuffix)).toEqual([
      "",
      " (not answered)",
      " (maybe)",
      " (declined)",
      "",
    ]);
  });
});
