// The start screen's geometry in Chromium: what it draws, and where, while it
// waits for a sidecar that never comes.
import { afterAll, beforeAll, expect, test } from "vitest";
import { launchChromium, startPreview, type Browser, type Preview } from "./harness/index.ts";

let preview: Preview;
let browser: Browser;

beforeAll(async () => {
  preview = await startPreview();
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  await preview?.stop();
});

interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

async function boxes(): Promise<{ window: { width: number; height: number }; title: Box; surface: Box | null; mark: Box | null; titleOpacity: number }> {
  return browser.page.evaluate(() => {
    const splash = document.querySelector("[data-phase]")!;
    const title = [...splash.querySelectorAll("p")].find((p) => p.textContent === "Quillpost")!;
    const svgs = [...splash.querySelectorAll("svg")];
    const canvas = splash.querySelector("canvas") ?? undefined;
    const box = (e: Element | undefined) => {
      if (!e) return null;
      const r = e.getBoundingClientRect();
      return { left: r.left, top: r.top, width: r.width, height: r.height };
    };
    const byWidth = (w: number) => svgs.find((s) => s.getBoundingClientRect().width === w);
    return {
      window: { width: innerWidth, height: innerHeight },
      title: box(title)!,
      surface: box(canvas),
      mark: box(byWidth(56)),
      titleOpacity: Number(getComputedStyle(title).opacity),
    };
  });
}

test("at rest the mark sits on the centre point and the title, as wide as its text, is centred 14 px under it", async () => {
  const { page } = browser;
  await page.emulateMedia({ reducedMotion: "reduce" });
  await page.goto(`${preview.url}/`);
  await page.locator('[data-phase="title"]').waitFor({ timeout: 20_000 });
  const { window, title, mark, surface } = await boxes();
  expect(surface).toBeNull();
  expect(mark).not.toBeNull();
  expect(mark!.left + mark!.width / 2).toBeCloseTo(window.width / 2, 0);
  expect(mark!.top + mark!.height / 2).toBeCloseTo(window.height / 2 - 24, 0);
  expect(title.left + title.width / 2).toBeCloseTo(window.width / 2, 0);
  expect(title.top).toBeCloseTo(mark!.top + mark!.height + 14, 0);
  // Only the text's own box is redrawn while the title slides in.
  expect(title.width).toBeGreaterThan(40);
  expect(title.width).toBeLessThan(200);
});

test("in flight the plane is drawn on a surface over the whole window, the title waiting 40 px higher and unseen", async () => {
  const { page } = browser;
  await page.emulateMedia({ reducedMotion: "no-preference" });
  await page.goto(`${preview.url}/`);
  await page.locator('[data-phase="fly"]').waitFor({ timeout: 20_000 });
  const { window, title, surface, mark, titleOpacity } = await boxes();
  expect(mark).toBeNull();
  expect(surface).toEqual({ left: 0, top: 0, width: window.width, height: window.height });
  expect(titleOpacity).toBe(0);
  expect(title.top).toBeCloseTo(window.height / 2 - 24 + 35 + 14 - 40, 0);
  expect(title.left + title.width / 2).toBeCloseTo(window.width / 2, 0);
});

test("what lies under the start screen is out of the window while covered, in place once it fades", async () => {
  const { page } = browser;
  await page.emulateMedia({ reducedMotion: "no-preference" });
  await page.goto(`${preview.url}/`);
  await page.locator('[data-phase="fly"]').waitFor({ timeout: 20_000 });
  const under = () =>
    page.evaluate(() => {
      const layers = [...document.querySelectorAll("#root > :not([data-phase])")];
      return layers.map((e) => {
        const r = e.getBoundingClientRect();
        return { right: r.right, left: r.left, width: r.width, laidOut: (e as HTMLElement).offsetWidth };
      });
    });
  const covered = await under();
  expect(covered.length).toBeGreaterThan(0);
  for (const box of covered) {
    expect(box.right).toBeLessThanOrEqual(0);
    // Laid out at its own size all the same.
    expect(box.laidOut).toBe(box.width);
  }
  // A key starts the fade, which uncovers the window at once.
  await page.keyboard.press("Shift");
  await page.waitForFunction(() => !document.documentElement.hasAttribute("data-start-screen"), null, { timeout: 10_000 });
  for (const box of await under()) expect(box.left).toBe(0);
});
