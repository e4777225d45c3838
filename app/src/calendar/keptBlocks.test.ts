// @vitest-environment node
import { describe, expect, it } from "vitest";
import { keepEqualBlocks, keepEqualEvents } from "./keptBlocks";
import type { TimeBlock } from "./timeGrid";
import type { CalendarEvent } from "./events";

const event = (title: string, attendees: string[] = []) =>
  ({ uid: "u1", accountId: 1, calendar: "work", title, attendees }) as unknown as CalendarEvent;

const block = (over: Partial<TimeBlock>): TimeBlock => ({
  key: "k1",
  title: "Standup",
  start: 0,
  end: 1,
  top: 0,
  height: 44,
  column: 0,
  columns: 1,
  event: event("Standup"),
  ...over,
});

describe("keepEqualBlocks", () => {
  it("keeps the earlier block when a reload says the same, and takes the new one otherwise", () => {
    const before = [block({}), block({ key: "k2", event: event("Review", ["a@x.org"]) })];
    const same = [block({}), block({ key: "k2", event: event("Review", ["a@x.org"]) })];
    const kept = keepEqualBlocks(before, same);
    expect(kept[0]).toBe(before[0]);
    expect(kept[1]).toBe(before[1]);

    const changed = [
      block({ columns: 2 }),
      block({ key: "k2", event: event("Review", ["a@x.org", "b@x.org"]) }),
      block({ key: "k3" }),
    ];
    const next = keepEqualBlocks(before, changed);
    next.forEach((b, i) => expect(b).toBe(changed[i]));
  });
});

describe("keepEqualEvents", () => {
  it("hands back the earlier event wherever a reply says the same, nested lists included", () => {
    const withId = (id: string, title: string, attendees: string[] = []) => ({ ...event(title, attendees), id });
    const before = [withId("a", "Standup"), withId("b", "Review", ["a@x.org"]), withId("c", "Lunch")];
    const reply = [
      withId("c", "Lunch"),
      withId("b", "Review", ["a@x.org", "b@x.org"]),
      withId("a", "Standup"),
      withId("d", "New"),
      { ...withId("a2", "Standup"), extra: 1 } as CalendarEvent,
    ];
    const kept = keepEqualEvents(before, reply);
    expect(kept[0]).toBe(before[2]);
    expect(kept[1]).toBe(reply[1]);
    expect(kept[2]).toBe(before[0]);
    expect(kept.slice(3)).toEqual(reply.slice(3));
    // A field gone or added is a change, even when the other says undefined.
    const gone = [{ ...withId("a", "Standup"), location: undefined } as unknown as CalendarEvent];
    expect(keepEqualEvents(before, gone)[0]).toBe(gone[0]);
  });
});
