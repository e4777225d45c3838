import { describe, expect, test } from "vitest";
import { linkPeekPlacement, linkPeekText } from "./LinkPeek";
import { zoomLink } from "./zoomLinks";

describe("linkPeekText", () => {
  test.each([
    ["https://example.com/", { lead: "example.com", rest: "" }],
    ["https://example.com", { lead: "example.com", rest: "" }],
    ["https://example.com:8443/a/b?x=1#top", { lead: "example.com:8443", rest: "/a/b?x=1#top" }],
    ["http://example.com/a", { lead: "http://example.com", rest: "/a" }],
    ["mailto:ann%40example.com?subject=hi", { lead: "ann@example.com", rest: "" }],
    ["mailto:", null],
    ["mailto:%E0%A4%A", null],
    ["javascript:alert(1)", null],
    ["ftp://example.com/x", null],
    ["not a url", null],
    [zoomLink("m1", 0), null],
  ])("%s → %j", (href, expected) => {
    expect(linkPeekText(href)).toEqual(expected);
  });
});

describe("linkPeekPlacement", () => {
  const area = { left: 300, right: 1100, top: 60, bottom: 700 };
  test("8 px above the area's bottom and inside its left edge", () => {
    expect(linkPeekPlacement(area, 1200, 800, { left: 900, right: 950, top: 100, bottom: 120 })).toEqual({
      bottom: 108,
      left: 308,
      maxWidth: 784,
    });
  });

  test("on the right when the link sits low on the left, where the pill would cover it", () => {
    expect(linkPeekPlacement(area, 1200, 800, { left: 320, right: 400, top: 670, bottom: 690 })).toEqual({
      bottom: 108,
      right: 108,
      maxWidth: 784,
    });
  });

  test.each([
    ["high on the left", { left: 320, right: 400, top: 100, bottom: 120 }],
    ["40 px or more above the bottom", { left: 320, right: 400, top: 640, bottom: 660 }],
    ["low on the right half", { left: 800, right: 900, top: 670, bottom: 690 }],
  ])("stays on the left for a link %s", (_, link) => {
    expect(linkPeekPlacement(area, 1200, 800, link).left).toBe(308);
  });

  test("an area that reaches below the window uses the window's bottom", () => {
    expect(linkPeekPlacement({ ...area, bottom: 2000 }, 1200, 800, { left: 900, right: 950, top: 10, bottom: 20 }).bottom).toBe(8);
  });
});
