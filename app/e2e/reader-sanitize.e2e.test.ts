// The sanitiser's table once more in Chromium: its HTML parser, not jsdom's,
// is the one users get.
import { join } from "node:path";
import { build, type Rolldown } from "vite";
import { afterAll, beforeAll, expect, test } from "vitest";
import { remoteImagesCases, sanitizeCases } from "../src/reader/testdata/sanitizeCases.ts";
import { APP_DIR, launchChromium, type Browser } from "./harness/index.ts";

let browser: Browser;

// The module bundled for the browser, as one classic script.
async function bundle(): Promise<string> {
  const result = await build({
    configFile: false,
    root: APP_DIR,
    logLevel: "silent",
    build: {
      write: false,
      minify: false,
      lib: { entry: join(APP_DIR, "e2e/reader/sanitizeEntry.ts"), formats: ["iife"], name: "readerSanitizerBundle" },
    },
  });
  const outputs = (Array.isArray(result) ? result : [result]) as Rolldown.RolldownOutput[];
  const chunk = outputs.flatMap((o) => o.output).find((o) => o.type === "chunk");
  if (!chunk || chunk.type !== "chunk") throw new Error("no bundle");
  return chunk.code;
}

beforeAll(async () => {
  const code = await bundle();
  browser = await launchChromium();
  await browser.page.setContent("<!doctype html><html><head><title>sanitiser</title></head><body></body></html>");
  await browser.page.addScriptTag({ content: code });
});

afterAll(async () => {
  await browser?.close();
});

type Sanitizer = { sanitizeEmailHtml(html: string | null): string; hasRemoteImages(html: string): boolean };

test("every sanitiser case gives the same output in Chromium", async () => {
  const outputs = await browser.page.evaluate(
    (inputs) => inputs.map((input) => (window as unknown as { readerSanitizer: Sanitizer }).readerSanitizer.sanitizeEmailHtml(input)),
    sanitizeCases.map((c) => c.input),
  );
  const got = sanitizeCases.map((c, i) => ({ name: c.name, output: outputs[i] }));
  expect(got).toEqual(sanitizeCases.map((c) => ({ name: c.name, output: c.output })));
  expect(browser.errors).toEqual([]);
});

test("hasRemoteImages reads the same in Chromium", async () => {
  const answers = await browser.page.evaluate(
    (htmls) => htmls.map((html) => (window as unknown as { readerSanitizer: Sanitizer }).readerSanitizer.hasRemoteImages(html)),
    remoteImagesCases.map((c) => c.html),
  );
  expect(answers).toEqual(remoteImagesCases.map((c) => c.remote));
});

test("sanitising never runs the mail's script or loads its pictures", async () => {
  const seen = await browser.page.evaluate(async () => {
    const w = window as unknown as { readerSanitizer: Sanitizer; fired?: number };
    w.fired = 0;
    const loads: string[] = [];
    new PerformanceObserver((list) => list.getEntries().forEach((e) => loads.push(e.name))).observe({ type: "resource", buffered: true });
    w.readerSanitizer.sanitizeEmailHtml(
      '<img src="http://127.0.0.1:9/a.png" onerror="window.fired++"><svg onload="window.fired++"></svg>' +
        '<style>@import url(http://127.0.0.1:9/x.css)</style><math><mtext><table><mglyph><style><img src=x onerror="window.fired++">',
    );
    await new Promise((r) => setTimeout(r, 300));
    return { fired: w.fired, loads };
  });
  expect(seen).toEqual({ fired: 0, loads: [] });
});
