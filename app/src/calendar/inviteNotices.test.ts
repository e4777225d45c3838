import { expect, test } from "vitest";
import type { CalendarEvent } from "./events";
import { calendarEvent } from "./testEvents";
import { inviteNotificationText, updateKnownInvites, type InvitationScan } from "./inviteNotices";

const hour = 3_600_000;
const t0 = Date.UTC(2025, 2, 10, 9);
const iso = (t: number) => new Date(t).toISOString();
const invite = (uid: string, startsIn: number, fields: Partial<CalendarEvent> = {}) =>
  calendarEvent({ uid, id: uid, title: uid, response: "needs-action", organizedByMe: false, start: iso(t0 + startsIn), end: iso(t0 + startsIn + hour), ...fields });
const scan = (events: CalendarEvent[], to: number, mailed: string[] = []): InvitationScan => ({
  events,
  accounts: [
    { accountId: 1, provider: "gmail", state: "ready" },
    { accountId: 2, provider: "gmail", state: "ready" },
  ],
  to,
  mailed,
});
const range = 30 * 24 * hour;

test("an invitation is shown 90 s after first sight only when it is new inside the range already scanned", () => {
  // First scan: the accounts are seen for the first time, so nothing is new.
  let r = updateKnownInvites({ upTo: {}, invites: {} }, scan([invite("old", hour)], t0 + range), t0, new Set([2]));
  expect(r.known.invites.old!.state).toBe("done");
  expect(r.known.upTo).toEqual({ "1": t0 + range, "2": t0 + range });

  const later = [
    invite("old", hour),
    invite("new", 2 * hour),
    invite("mailed", 2 * hour),
    invite("muted", 2 * hour, { accountId: 2 }),
    invite("beyond", range + hour), // came into view because the range moved on
    invite("mine", 2 * hour, { organizedByMe: true }),
    invite("answered", 2 * hour, { response: "accepted" }),
    invite("subscribed", 2 * hour, { accountId: -1 }),
  ];
  r = updateKnownInvites(r.known, scan(later, t0 + range + 60_000), t0 + 60_000, new Set([2]));
  expect(Object.fromEntries(Object.entries(r.known.invites).map(([uid, e]) => [uid, e.state]))).toEqual({
    old: "done",
    new: "waiting",
    mailed: "waiting",
    muted: "done",
    beyond: "done",
  });
  expect(r.show).toEqual([]);

  // 89 s after first sight still waiting; at 90 s shown once and told once.
  const at = (ms: number) => t0 + 60_000 + ms;
  r = updateKnownInvites(r.known, scan(later, at(89_000), ["mailed"]), at(89_000), new Set());
  expect(r.show).toEqual([]);
  r = updateKnownInvites(r.known, scan(later, at(90_000), ["mailed"]), at(90_000), new Set());
  expect(r.show.map((e) => e.uid)).toEqual(["new"]);
  expect(r.tell.map((e) => e.uid)).toEqual(["new"]);
  expect(r.known.invites.mailed!.state).toBe("done");
  r = updateKnownInvites(r.known, scan(later, at(120_000)), at(120_000), new Set());
  expect(r.show.map((e) => e.uid)).toEqual(["new"]);
  expect(r.tell).toEqual([]);

  // Ended invitations leave the record.
  r = updateKnownInvites(r.known, scan([], t0 + range), t0 + 4 * hour, new Set());
  expect(r.known.invites).toEqual({ beyond: expect.objectContaining({ state: "done" }) });
});

test("the notification names the first invitation and counts the rest", () => {
  const text = inviteNotificationText([invite("", hour, { title: "" }), invite("b", hour), invite("c", hour)]);
  expect(text.title).toBe("Invitation: No title");
  expect(text.body).toMatch(/, and 2 more$/);
});
