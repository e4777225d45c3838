// @vitest-environment node
import { describe, expect, it } from "vitest";
import { keepEqualBlocks } from "./keptBlocks";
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
