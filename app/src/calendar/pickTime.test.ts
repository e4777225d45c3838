// @vitest-environment node
import { describe, expect, test } from "vitest";
import { isPickUrl, pickPreviewUrl, timeButtonsText } from "./pickTime";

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
