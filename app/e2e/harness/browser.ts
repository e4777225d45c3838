// Debian's Chromium (its headless shell, see paths.ts) through playwright-core;
// never a downloaded browser. The run starts it once (global-setup.ts); each
// caller gets a fresh context of its own in it, which shares no storage,
// cookies or pages with any other. Several files may run at once: each has its
// own connection and context. Its pages prefer reduced motion, so the start
// screen steps aside at once instead of flying its plane for seconds of
// processor time on every load; a test of the flight asks for motion with
// page.emulateMedia.
import { chromium, type BrowserContext, type Page } from "playwright-core";
import { sharedServers } from "./shared.ts";

export interface Browser {
  context: BrowserContext;
  // The context's first tab.
  page: Page;
  // Uncaught page errors and console errors seen so far, across all pages.
  errors: string[];
  close(): Promise<void>;
}

export interface BrowserOptions {
  // The pages' time zone (an IANA id); the machine's by default.
  timezoneId?: string;
  // Event reminder cards ("quillpost.eventReminders"), off unless asked for:
  // the sample calendar's events fall due at some times of day, and their
  // cards would lie over whatever a test clicks. Applied to a page's storage
  // only while the setting is unset, so a test may still switch it itself.
  eventReminders?: boolean;
}

export async function launchChromium(options: BrowserOptions = {}): Promise<Browser> {
  const connection = await chromium.connect(sharedServers().chromiumEndpoint);
  const context = await connection.newContext({ timezoneId: options.timezoneId, reducedMotion: "reduce" });
  const reminders = options.eventReminders ? "1" : "0";
  await context.addInitScript((value) => {
    try {
      if (localStorage.getItem("quillpost.eventReminders") === null) localStorage.setItem("quillpost.eventReminders", value);
    } catch {
      // a page without storage of its own (about:blank)
    }
  }, reminders);
  const errors: string[] = [];
  const watch = (page: Page) => {
    page.on("pageerror", (err) => errors.push(`pageerror: ${err.message}`));
    page.on("console", (msg) => {
      // Chromium asks every origin for a favicon; the page names none.
      if (msg.type() !== "error" || msg.location().url.endsWith("/favicon.ico")) return;
      errors.push(`console: ${msg.text()} (${msg.location().url})`);
    });
  };
  context.on("page", watch);
  const page = await context.newPage();
  return {
    context,
    page,
    errors,
    async close() {
      await context.close().catch(() => {});
      // Only this connection ends; the run's browser stays up for the next file.
      await connection.close().catch(() => {});
    },
  };
}
