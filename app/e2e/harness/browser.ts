// Debian's chromium through playwright-core; never a downloaded browser.
import { chromium, type BrowserContext, type Page } from "playwright-core";
import { CHROMIUM } from "./paths.ts";
import { removeScratchDir, scratchDir } from "./scratch.ts";

export const CHROMIUM_ARGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

export interface Browser {
  context: BrowserContext;
  // The first tab of the fresh profile.
  page: Page;
  // Uncaught page errors and console errors seen so far, across all pages.
  errors: string[];
  close(): Promise<void>;
}

export interface BrowserOptions {
  // The pages' time zone (an IANA id); the machine's by default.
  timezoneId?: string;
}

export async function launchChromium(options: BrowserOptions = {}): Promise<Browser> {
  const profile = scratchDir("chromium");
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: CHROMIUM_ARGS,
    timezoneId: options.timezoneId,
  });
  const errors: string[] = [];
  const watch = (page: Page) => {
    page.on("pageerror", (err) => errors.push(`pageerror: ${err.message}`));
    page.on("console", (msg) => {
      // Chromium asks every origin for a favicon; the page names none.
      if (msg.type() !== "error" || msg.location().url.endsWith("/favicon.ico")) return;
      errors.push(`console: ${msg.text()} (${msg.location().url})`);
    });
  };
  context.pages().forEach(watch);
  context.on("page", watch);
  const page = context.pages()[0] ?? (await context.newPage());
  return {
    context,
    page,
    errors,
    async close() {
      await context.close().catch(() => {});
      removeScratchDir(profile);
    },
  };
}
