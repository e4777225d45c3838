import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { coveredAttribute, PaperPlaneSplash } from "./PaperPlaneSplash";

function preferReducedMotion(reduce: boolean) {
  vi.stubGlobal("matchMedia", (query: string) => ({ matches: reduce && query.includes("reduce"), media: query }));
}

const phase = (c: HTMLElement) => c.querySelector("[data-phase]")?.getAttribute("data-phase") ?? "gone";
const after = (ms: number) => act(() => vi.advanceTimersByTime(ms));

beforeEach(() => {
  vi.useFakeTimers();
  preferReducedMotion(false);
  // The test DOM draws nothing; the flight's own test hands it a context.
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
});
afterEach(() => {
  cleanup();
  // The frame stub was made over the fake clock: undone first, then the clock.
  vi.unstubAllGlobals();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

test("under reduced motion the mark and title show at once, and it fades 2000 ms later when ready", () => {
  preferReducedMotion(true);
  const { container } = render(<PaperPlaneSplash ready={true} />);
  expect(phase(container)).toBe("title");
  expect(container.querySelector("svg[viewBox]")).not.toBeNull();
  expect(container.textContent).toBe("Quillpost");
  after(1999);
  expect(phase(container)).toBe("title");
  after(1);
  expect(phase(container)).toBe("out");
  after(700);
  expect(phase(container)).toBe("gone");
});

test("ready during the flight: the flight and the title run their time first", () => {
  const { container } = render(<PaperPlaneSplash ready={true} />);
  expect(phase(container)).toBe("fly");
  after(5500);
  expect(phase(container)).toBe("title");
  after(2000);
  expect(phase(container)).toBe("out");
});

test("the splash waits for ready after the title", () => {
  const { container, rerender } = render(<PaperPlaneSplash ready={false} />);
  after(5500);
  after(2000);
  expect(phase(container)).toBe("hold");
  rerender(<PaperPlaneSplash ready={true} />);
  expect(phase(container)).toBe("out");
});

test("never ready: it fades 9500 ms after it was first shown", () => {
  const { container } = render(<PaperPlaneSplash ready={false} />);
  after(5500);
  after(2000);
  after(1999);
  expect(phase(container)).toBe("hold");
  after(1);
  expect(phase(container)).toBe("out");
  after(700);
  expect(phase(container)).toBe("gone");
});

test("a key or pointer press during the flight fades it at once; after that presses change nothing", () => {
  const { container } = render(<PaperPlaneSplash ready={false} />);
  after(1000);
  fireEvent.keyDown(window, { key: "a" });
  expect(phase(container)).toBe("out");
  expect(container.querySelector("svg[viewBox]")).not.toBeNull(); // the still mark stands in
  after(700);
  fireEvent.pointerDown(window);
  expect(phase(container)).toBe("gone");
});

test("the window beneath is marked covered from the first frame until the fade starts", () => {
  const covered = () => document.documentElement.hasAttribute(coveredAttribute);
  const { rerender } = render(<PaperPlaneSplash ready={false} />);
  expect(covered()).toBe(true);
  after(5500);
  after(2000);
  expect(covered()).toBe(true); // still holding for ready
  rerender(<PaperPlaneSplash ready={true} />);
  expect(covered()).toBe(false);
  cleanup();
  render(<PaperPlaneSplash ready={false} />);
  expect(covered()).toBe(true);
  cleanup();
  expect(covered()).toBe(false); // taken off when the start screen goes away early
});

test("each frame of the flight clears the plane's last box and draws its three shapes anew", () => {
  type Call = [string, ...number[]];
  const calls: Call[] = [];
  const record =
    (name: string) =>
    (...args: number[]) =>
      void calls.push([name, ...args]);
  const context = new Proxy({} as Record<string, unknown>, {
    get: (target, key: string) => (key in target ? target[key] : record(key)),
    set: (target, key: string, value) => ((target[key] = value), true),
  });
  vi.mocked(HTMLCanvasElement.prototype.getContext).mockReturnValue(context as unknown as RenderingContext);
  const frames: FrameRequestCallback[] = [];
  vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
  const { container } = render(<PaperPlaneSplash ready={false} />);
  expect(container.querySelector("canvas")).not.toBeNull();
  after(1000); // past the fade-in: drawn straight on the surface
  const frame = () => {
    calls.length = 0;
    frames.shift()!(performance.now());
    return [...calls];
  };
  const first = frame();
  after(16);
  const second = frame();
  const count = (drawn: Call[], name: string) => drawn.filter(([n]) => n === name).length;
  expect([count(second, "fill"), count(second, "stroke")]).toEqual([1, 3]);
  // Every point the first frame drew lies inside what the second cleared.
  const [, x, y, w, h] = second.find(([n]) => n === "clearRect")!;
  const points = first.filter(([n]) => n === "moveTo" || n === "lineTo");
  expect(points.length).toBeGreaterThan(0);
  for (const [, px, py] of points) {
    expect(px! - 1).toBeGreaterThanOrEqual(x!);
    expect(py! - 1).toBeGreaterThanOrEqual(y!);
    expect(px! + 1).toBeLessThanOrEqual(x! + w!);
    expect(py! + 1).toBeLessThanOrEqual(y! + h!);
  }
});
