import { describe, expect, test } from "vitest";
import { fitEmailContent, fitZoom, maxSizeChecks, nextCheckDelay, type FitDocument } from "./frameFit";

// A document whose content is `width` wide and `height` high unzoomed.
function content(width: number, height: number): FitDocument & { root: { style: { zoom: string } } } {
  const root = {
    style: { zoom: "0.3" },
    get scrollWidth() {
      return width;
    },
    get scrollHeight() {
      return Math.round(height * (Number(this.style.zoom) || 1));
    },
  };
  return { documentElement: root, body: { scrollHeight: height }, root };
}

describe("fitting", () => {
  test("a 900 px table in a 600 px frame is zoomed to 600/900 and the frame takes the zoomed height", () => {
    const doc = content(900, 1200);
    expect(fitEmailContent(600, doc)).toBe(800 + 8);
    expect(Number(doc.root.style.zoom)).toBeCloseTo(600 / 900);
  });

  test("more than twice as wide is zoomed to half and no further", () => {
    const doc = content(2000, 1000);
    expect(fitEmailContent(600, doc)).toBe(500 + 8);
    expect(doc.root.style.zoom).toBe("0.5");
  });

  test("2 px wider or less is not zoomed; the earlier zoom is cleared", () => {
    const doc = content(602, 300);
    expect(fitEmailContent(600, doc)).toBe(308);
    expect(doc.root.style.zoom).toBe("");
    expect(fitZoom(600, 603)).toBeCloseTo(600 / 603);
  });

  test("a frame without width or a document without height changes nothing", () => {
    expect(fitZoom(0, 900)).toBe(1);
    expect(fitEmailContent(600, content(300, 0))).toBeNull();
  });
});

describe("size checks", () => {
  const settled = { loaded: true, imagesIncomplete: false, heightStable: true };

  test("at least four quick checks, then they stop once loaded, complete and stable", () => {
    expect(nextCheckDelay({ ...settled, count: 1 })).toBe(150);
    expect(nextCheckDelay({ ...settled, count: 3 })).toBe(150);
    expect(nextCheckDelay({ ...settled, count: 4 })).toBeNull();
  });

  test("before the load event the checks stay quick; afterwards a moving height or a loading picture slows them", () => {
    expect(nextCheckDelay({ ...settled, loaded: false, count: 10 })).toBe(150);
    expect(nextCheckDelay({ ...settled, imagesIncomplete: true, count: 10 })).toBe(500);
    expect(nextCheckDelay({ ...settled, heightStable: false, count: 10 })).toBe(500);
  });

  test("a picture that never finishes keeps them going to 80 checks in all", () => {
    let count = 0;
    while (nextCheckDelay({ ...settled, imagesIncomplete: true, count: count + 1 }) !== null) count++;
    expect(count + 1).toBe(maxSizeChecks);
  });
});
