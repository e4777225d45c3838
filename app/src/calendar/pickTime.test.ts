// @vitest-environment node
import { describe, expect, test } from "vitest";
import { formatClock } from "../core/dates";
import {
  isPickUrl,
  makeTimeButtonsCard,
  pickPreviewUrl,
  slotCountText,
  slotsFromFree,
  stripSubjectPrefix,
  subtractBusy,
  timeButtonsText,
} from "./pickTime";

const base = "https://pick.example";
const hex = "0123456789abcdef0123456789abcdef";

describe("isPickUrl", () => {
  test.each([
    [`${base}/p/${hex}`, base, true],
    [`${base}/p/${hex.toUpperCase()}`, base, false],
    [`${base}/p/${hex.slice(1)}`, base, false],
    [`${base}/p/${hex}0`, base, false],
    [`${base}/p/${hex}?t=1`, base, false],
    [`https://other.example/p/${hex}`, base, false],
    [`${base}/p/${hex}`, "", false],
    [42, base, false],
  ])("%s on %j → %s", (value, b, expected) => {
    expect(isPickUrl(value, b)).toBe(expected);
  });
});

test("pickPreviewUrl", () => {
  expect(pickPreviewUrl(`${base}/p/${hex}`)).toBe(`${base}/p/${hex}?preview=1`);
});

test("the text form of a card has the title, length and zone, the days and the link", () => {
  const url = `${base}/p/${hex}`;
  const card = {
    title: "Budget",
    length: "30 min",
    zone: "Europe/Paris",
    url,
    days: [{ label: "Tue 4 Mar", times: [{ href: `${url}?t=1`, label: "10:00" }, { href: `${url}?t=2`, label: "10:30" }] }],
  };
  expect(timeButtonsText(card)).toBe(`Budget\n30 min, Europe/Paris\nTue 4 Mar: 10:00, 10:30\nPick a time: ${url}`);
  expect(timeButtonsText({ ...card, zone: "" }).split("\n")[1]).toBe("30 min");
});

const at = (h: number, m = 0) => new Date(2025, 2, 4, h, m).getTime();

describe("slotsFromFree", () => {
  test.each([
    ["a range cut into slots that fit", [{ start: at(10), end: at(11, 10) }], 30, 0, [at(10), at(10, 30)]],
    ["only slots after now", [{ start: at(10), end: at(11, 10) }], 30, at(10, 5), [at(10, 30)]],
    ["touching ranges merge first", [{ start: at(10, 20), end: at(10, 40) }, { start: at(10), end: at(10, 20) }], 30, 0, [at(10)]],
    ["a range shorter than the meeting", [{ start: at(10), end: at(10, 20) }], 30, 0, []],
  ])("%s", (_name, ranges, minutes, now, starts) => {
    const slots = slotsFromFree(ranges, minutes, now);
    expect(slots.map((s) => s.start)).toEqual(starts);
    for (const s of slots) expect(s.end - s.start).toBe(minutes * 60_000);
  });
});

test("subtractBusy keeps what does not overlap and both sides of a cut", () => {
  const ranges = [{ start: at(9), end: at(9, 30) }, { start: at(10), end: at(11) }];
  expect(subtractBusy(ranges, { start: at(10, 30), end: at(11) })).toEqual([ranges[0], { start: at(10), end: at(10, 30) }]);
  expect(subtractBusy(ranges, { start: at(10, 15), end: at(10, 45) })).toEqual([
    ranges[0],
    { start: at(10), end: at(10, 15) },
    { start: at(10, 45), end: at(11) },
  ]);
  expect(subtractBusy(ranges, { start: at(8), end: at(12) })).toEqual([]);
});

test("a card of two times on one day: one day line with links to each time, four lines of text", () => {
  const url = `${base}/p/${hex}`;
  const card = makeTimeButtonsCard("Budget", 30, "America/New_York", url, [
    { start: at(10), end: at(10, 30) },
    { start: at(10, 30), end: at(11) },
  ]);
  expect(card.zone).toBe("America/New York");
  expect(card.days).toEqual([
    {
      label: "Tue 4 Mar",
      times: [
        { href: `${url}?t=${at(10)}`, label: formatClock(at(10)) },
        { href: `${url}?t=${at(10, 30)}`, label: formatClock(at(10, 30)) },
      ],
    },
  ]);
  const lines = timeButtonsText(card).split("\n");
  expect(lines).toHaveLength(4);
  expect(lines[1]).toBe("30 min, America/New York");
  expect(makeTimeButtonsCard("B", 60, "UTC", url, [], true).length).toBe("1 hour video call");
});

test("texts: slot counts and meeting titles from subjects", () => {
  expect(slotCountText(1, 30)).toBe("1 time, 30 min");
  expect(slotCountText(4, 60)).toBe("4 times, 1 hour each");
  expect(stripSubjectPrefix("Re: Fwd: re : Budget")).toBe("Budget");
  expect(stripSubjectPrefix("SV:AW: FW:  Plan ")).toBe("Plan");
  expect(stripSubjectPrefix("Regarding: Plan")).toBe("Regarding: Plan");
});
