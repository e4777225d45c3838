import { describe, expect, test } from "vitest";
import { imageFileName } from "./imageActions";

describe("imageFileName", () => {
  test.each([
    ["data:image/jpeg;base64,AAAA", "Team photo", "Team photo.jpg"],
    ["data:IMAGE/SVG+XML,<svg/>", "", "image.svg"],
    ["https://example.com/a/PIC.JPEG?size=2#x", "Pic", "Pic.jpeg"],
    ["https://example.com/a/pic.Gif", "Pic", "Pic.gif"],
    ["https://example.com/a/pic", "Pic", "Pic.png"],
    ["https://example.com/a/pic.bmp", "Pic", "Pic.png"],
    ["data:image/bmp;base64,AAAA", "x", "x.png"],
    // Characters Windows refuses become spaces; one written extension goes.
    ["https://e.com/p.png", 'a/b\\c:d*e?f"g<h>i|j.jpeg', "a b c d e f g h i j.png"],
    ["https://e.com/p.png", "report.final.tar", "report.final.png"],
    ["https://e.com/p.png", ".jpg", "jpg.png"],
    ["https://e.com/p.png", "../..", "image.png"],
  ])("%s with alt %j → %s", (src, alt, expected) => {
    expect(imageFileName({ src, alt })).toBe(expected);
  });

  test("the base is cut to 60 characters before the written extension is removed", () => {
    expect(imageFileName({ src: "x.png", alt: "a".repeat(70) })).toBe("a".repeat(60) + ".png");
    expect(imageFileName({ src: "x.png", alt: "b".repeat(56) + ".jpeg" })).toBe("b".repeat(56) + ".png");
  });
});
