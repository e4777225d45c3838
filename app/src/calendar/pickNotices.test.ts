// @vitest-environment node
import { beforeEach, describe, expect, test, vi } from "vitest";
import { picksToldStore } from "../core/preferences";
import { noticeTimeText } from "./inviteNotices";
import {
  clashReply,
  knownPickNotices,
  notifyNewPicks,
  pickNoticeText,
  pickNotificationText,
  visibleNotices,
  type PickNotice,
  type PickState,
} from "./pickNotices";

const start = new Date(2025, 2, 4, 10, 30).getTime();
const T = noticeTimeText(start);

function notice(state: PickState, more: Partial<PickNotice> = {}): PickNotice {
  return { id: "n-" + state, pickId: "p1", state, start, email: "sam@x.test", title: "Budget", noMeet: false, clash: "", accountId: 1, ...more };
}

describe("texts by state", () => {
  test.each([
    ["booked", {}, `sam@x.test picked ${T}`, `"Budget" is in your calendar and the invite is sent.`, "Booked: Budget", ""],
    [
      "booked",
      { noMeet: true },
      `sam@x.test picked ${T}`,
      `"Budget" is in your calendar and the invite is sent, without a Google Meet link: that calendar isn't Google's.`,
      "Booked: Budget",
      "No Google Meet link: that calendar isn't Google's.",
    ],
    ["ask", {}, `Book ${T} with sam@x.test?`, `They picked a time for "Budget", but your email didn't go to this address.`, "Budget", "Your email didn't go to this address."],
    ["clash", {}, `sam@x.test picked ${T}, but you're busy`, `"Another event" is in your calendar then. "Budget" isn't booked.`, "Budget", "You're busy: another event"],
    ["clash", { clash: "Gym" }, `sam@x.test picked ${T}, but you're busy`, `"Gym" is in your calendar then. "Budget" isn't booked.`, "Budget", "You're busy: Gym"],
    ["calendar", {}, `sam@x.test picked ${T}`, `The account you sent "Budget" from has no calendar here. Choose one to add it to.`, "Budget", "The sending account has no calendar here."],
    ["unsure", {}, `Book ${T} with sam@x.test?`, `Quillpost couldn't read all your calendars, so it doesn't know if you're free for "Budget".`, "Budget", "Quillpost couldn't read all your calendars."],
    ["booking", {}, `sam@x.test picked ${T}`, `Your calendar didn't take "Budget" yet. Quillpost tries again every 5 minutes.`, "Budget", "Not added yet. Next try within 5 minutes."],
    ["missed", {}, `sam@x.test picked ${T}`, `That time passed before "Budget" was booked. No invite went out.`, "Budget", "The time passed before it was booked."],
  ] as const)("%s %j", (state, more, title, body, cardTitle, reason) => {
    const n = notice(state, more);
    expect(pickNotificationText(n)).toEqual({ title, body });
    expect(pickNoticeText(n)).toEqual({ title: cardTitle, line: `${T} · sam@x.test`, reason });
  });

  test("a notice of an unknown state is left out", () => {
    expect(knownPickNotices([notice("ask"), { ...notice("ask"), state: "teleported" }, null]).map((n) => n.state)).toEqual(["ask"]);
  });

  test("the reply to a clash", () => {
    expect(clashReply(notice("clash"))).toEqual({
      to: "sam@x.test",
      subject: "Budget",
      body: `<p>Hi,</p><p>You picked ${T}, but that time has since been taken. Which other times would suit you?</p>`,
    });
  });
});

describe("notifyNewPicks", () => {
  beforeEach(() => picksToldStore.set([]));

  test("tells each pick and state once, in the background only, the first with a count of the rest", () => {
    const send = vi.fn();
    notifyNewPicks([notice("ask"), notice("clash", { pickId: "p2" }), notice("booked", { pickId: "p3" })], () => true, send);
    expect(send).toHaveBeenCalledTimes(1);
    expect(send.mock.calls[0]![0].body).toMatch(/ And 2 more\.$/);
    expect(send.mock.calls[0]![0].title).toBe(`Book ${T} with sam@x.test?`);

    notifyNewPicks([notice("ask"), notice("clash", { pickId: "p2" })], () => true, send);
    expect(send).toHaveBeenCalledTimes(1);
    // The same pick in a new state is news.
    notifyNewPicks([notice("booked")], () => true, send);
    expect(send).toHaveBeenCalledTimes(2);
    expect(send.mock.calls[1]![0].body).not.toMatch(/more/);

    // In the foreground nothing is sent, but the notice counts as told.
    notifyNewPicks([notice("missed")], () => false, send);
    notifyNewPicks([notice("missed")], () => true, send);
    expect(send).toHaveBeenCalledTimes(2);
  });

  test("keeps the last 200 told, forgetting the oldest", () => {
    const send = vi.fn();
    notifyNewPicks([notice("ask", { pickId: "old" })], () => true, send);
    const newer = Array.from({ length: 200 }, (_, i) => notice("booked", { pickId: `q${i}` }));
    notifyNewPicks(newer, () => true, send);
    expect(picksToldStore.get()).toHaveLength(200);
    expect(picksToldStore.get()).not.toContain("old:ask");
    notifyNewPicks([notice("ask", { pickId: "old" })], () => true, send);
    expect(send).toHaveBeenCalledTimes(3);
  });
});

test("visibleNotices: waiting ones first, three unless expanded", () => {
  const entries = ["a", "b", "c", "d", "e"].map((key) => ({ key, waits: key === "c" || key === "e" }));
  expect(visibleNotices(entries, false)).toEqual({ shown: [entries[2], entries[4], entries[0]], more: 2 });
  const all = visibleNotices(entries, true);
  expect(all.shown.map((e) => e.key)).toEqual(["c", "e", "a", "b", "d"]);
  expect(all.more).toBe(0);
});
