// The widget gallery (a dev-only build) in chromium: screenshots of every
// shared widget in both themes under app/test-results/, and the behaviour
// that needs a real browser: focus trapping, Escape, outside presses, styles.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import {
  APP_DIR,
  DIST_DIR,
  launchChromium,
  scratchDir,
  startPreview,
  type Browser,
  type Preview,
} from "./harness/index.ts";

const SHOTS = join(APP_DIR, "test-results");
const GALLERY_CONFIG = "vite.gallery.config.ts";

let preview: Preview;
let browser: Browser;
let page: Page;
let galleryDir: string;

beforeAll(async () => {
  // Built afresh into a directory of this run, so the screenshots show the
  // code under test and a parallel run cannot pull the files away.
  galleryDir = scratchDir("gallery-build");
  const vite = join(APP_DIR, "node_modules/vite/bin/vite.js");
  execFileSync(process.execPath, [vite, "build", "--config", GALLERY_CONFIG, "--outDir", galleryDir, "--emptyOutDir"], {
    cwd: APP_DIR,
    stdio: "pipe",
    timeout: 120_000,
  });
  mkdirSync(SHOTS, { recursive: true });
  preview = await startPreview({
    args: ["--config", GALLERY_CONFIG, "--outDir", galleryDir],
    readyPath: "/gallery.html",
  });
  browser = await launchChromium();
  page = browser.page;
  await page.setViewportSize({ width: 1280, height: 860 });
}, 180_000);

afterAll(async () => {
  await browser?.close();
  await preview?.stop();
});

async function openGallery(theme: "light" | "dark", scheme?: string): Promise<void> {
  await page.goto(`${preview.url}/gallery.html?theme=${theme}`);
  if (scheme) await page.evaluate((id) => localStorage.setItem("quillpost.scheme", id), scheme);
  else await page.evaluate(() => localStorage.removeItem("quillpost.scheme"));
  await page.reload();
  await page.getByRole("heading", { name: "Widget gallery" }).waitFor();
}

// The dialog root is a zero-size wrapper of fixed layers, so it is never "visible".
const dialogNamed = async (name?: string) => {
  const dialog = name ? page.getByRole("dialog", { name }) : page.getByRole("dialog");
  await dialog.waitFor({ state: "attached" });
  return dialog;
};

const shot = (name: string, fullPage = false) => page.screenshot({ path: join(SHOTS, `gallery-${name}.png`), fullPage });
const rootAttr = (name: string) => page.evaluate((n) => document.documentElement.getAttribute(n), name);
const bodyBackground = () => page.evaluate(() => getComputedStyle(document.body).backgroundColor);

test("the program's own build holds no gallery", () => {
  const listing = execFileSync("find", [DIST_DIR, "-type", "f"], { encoding: "utf8" });
  expect(listing).not.toMatch(/gallery/i);
  expect(existsSync(join(galleryDir, "gallery.html"))).toBe(true);
});

describe.each(["dark", "light"] as const)("the %s theme", (theme) => {
  test("every widget, at rest", async () => {
    await openGallery(theme);
    expect(await rootAttr("data-theme")).toBe(theme);
    expect(await bodyBackground()).toBe(theme === "dark" ? "rgb(19, 19, 19)" : "rgb(242, 242, 242)");
    await page.locator("[data-gallery-focus]").focus();
    await shot(`${theme}-page`, true);
    expect(browser.errors).toEqual([]);
  });

  test("tooltip, context menu and submenu", async () => {
    await openGallery(theme);
    const compose = page.locator("[data-gallery-tip]");
    await compose.scrollIntoViewIfNeeded();
    await compose.hover();
    const tip = page.locator("[data-tooltip-layer]");
    await tip.waitFor();
    expect(await tip.textContent()).toBe("ComposeCtrl+N");
    expect(await compose.getAttribute("aria-label")).toBe("Compose (Ctrl+N)");
    await shot(`${theme}-tooltip`);

    const area = page.locator("[data-gallery-menu-area]");
    await area.scrollIntoViewIfNeeded();
    const box = (await area.boundingBox())!;
    await page.mouse.click(box.x + 40, box.y + 20, { button: "right" });
    await page.getByRole("menuitem", { name: "Move to" }).hover();
    await page.getByRole("menu", { name: "Move to" }).waitFor();
    await shot(`${theme}-menu`);
    await page.getByRole("menuitem", { name: "Categorize" }).hover();
    await page.getByText("No folders").waitFor();
    await page.mouse.click(5, 5);
    await expect.poll(() => page.getByRole("menu").count()).toBe(0);
  });

  test("command palette, shortcut sheet and prompts", async () => {
    await openGallery(theme);
    await page.getByRole("button", { name: "Command palette" }).click();
    const input = page.getByPlaceholder("Type a command or search…");
    await input.waitFor();
    // The palette is driven from the keyboard: its input has the focus at once.
    await expect.poll(() => input.evaluate((el) => el === document.activeElement)).toBe(true);
    await page.keyboard.type("o");
    await page.keyboard.press("ArrowDown");
    await shot(`${theme}-palette`);
    await page.keyboard.press("Escape");
    await expect.poll(() => page.evaluate(() => document.activeElement?.textContent)).toBe("Command palette");

    await page.getByRole("button", { name: "Keyboard shortcuts" }).click();
    await dialogNamed("Keyboard shortcuts");
    await shot(`${theme}-shortcuts`);
    await page.keyboard.press("Escape");

    await page.getByRole("button", { name: "Edit link" }).click();
    await dialogNamed("Edit link");
    await shot(`${theme}-prompt`);
    await page.keyboard.press("Escape");

    await page.getByRole("button", { name: "Delete confirmation" }).click();
    await dialogNamed();
    await shot(`${theme}-confirm`);
    await page.keyboard.press("Enter");
    await expect.poll(() => page.getByRole("status").textContent()).toBe("Deleted");
  });

  test("full-window page with its sidebar, details panel and window controls", async () => {
    await openGallery(theme);
    await page.getByRole("button", { name: "Show window controls" }).click();
    await page.getByRole("button", { name: "Page with sidebar" }).click();
    await page.getByRole("complementary", { name: "Details" }).waitFor();
    await shot(`${theme}-page-frame`);
    await page.keyboard.press("Escape");
    await page.getByRole("button", { name: "Page with hidden sidebar" }).click();
    await page.mouse.move(300, 300);
    // x 6: the window's own West resize edge covers the first 4 px.
    await page.mouse.move(6, 300);
    await expect.poll(() => page.locator("[data-sidebar-slot]").getAttribute("aria-hidden")).toBeNull();
    await page.waitForTimeout(300);
    await shot(`${theme}-hidden-sidebar`);
    await page.keyboard.press("Escape");
  });
});

test("the sky scheme in the light theme: its accent, and 20 % of it over the canvas as selection", async () => {
  await openGallery("light", "sky");
  expect(await rootAttr("data-scheme")).toBe("sky");
  const colours = await page.evaluate(() => {
    const probe = document.createElement("div");
    document.body.append(probe);
    const resolve = (value: string) => {
      probe.style.backgroundColor = value;
      return getComputedStyle(probe).backgroundColor;
    };
    const selectedRow = document.querySelector(".row-lined.bg-selected")!;
    const result = {
      accent: resolve("var(--accent)"),
      expectedAccent: resolve("#0a7fb5"),
      selected: getComputedStyle(selectedRow).backgroundColor,
      expectedSelected: resolve("color-mix(in oklab, #0a7fb5 20%, #f2f2f2)"),
    };
    probe.remove();
    return result;
  });
  expect(colours.accent).toBe(colours.expectedAccent);
  expect(colours.selected).toBe(colours.expectedSelected);
  await shot("light-sky", true);
  await page.evaluate(() => localStorage.removeItem("quillpost.scheme"));
});

describe("shared styles", () => {
  test("fields, rows, fades, code blocks and time buttons", async () => {
    await openGallery("dark");
    await page.locator("[data-gallery-focus]").focus();
    // The border colour changes over 0.12 s: wait until it has settled on the accent's.
    await expect
      .poll(() =>
        page.evaluate(() => {
          const probe = document.createElement("div");
          document.body.append(probe);
          probe.style.color = "color-mix(in oklab, var(--accent) 70%, transparent)";
          const expected = getComputedStyle(probe).color;
          probe.remove();
          return getComputedStyle(document.querySelector("[data-gallery-focus]")!).borderTopColor === expected;
        }),
      )
      .toBe(true);
    const styles = await page.evaluate(() => {
      const probe = document.createElement("div");
      document.body.append(probe);
      const resolve = (value: string) => {
        probe.style.color = value;
        return getComputedStyle(probe).color;
      };
      const field = document.querySelector<HTMLInputElement>("[data-gallery-focus]")!;
      const rows = [...document.querySelectorAll(".row-lined")];
      const strips = [...document.querySelectorAll<HTMLElement>(".edge-fade")];
      const pre = document.querySelector<HTMLElement>(".quillpost-prose pre")!;
      const timeLink = document.querySelector(".time-buttons a[data-time]")!;
      const disabled = document.querySelector<HTMLInputElement>(".field:disabled")!;
      const result = {
        focusedBorder: getComputedStyle(field).borderTopColor,
        expectedBorder: resolve("color-mix(in oklab, var(--accent) 70%, transparent)"),
        disabledOpacity: getComputedStyle(disabled).opacity,
        ruleUnderPlainRow: getComputedStyle(rows[0]!, "::after").display,
        ruleUnderSelectedRows: [1, 2].map((i) => getComputedStyle(rows[i]!, "::after").display),
        fades: strips.map((s) => getComputedStyle(s).maskImage !== "none"),
        codeScrolls: pre.scrollWidth > pre.clientWidth,
        preInside: pre.getBoundingClientRect().right <= pre.closest("section")!.getBoundingClientRect().right,
        timeLinkColour: getComputedStyle(timeLink).color,
        ink: resolve("var(--ink)"),
      };
      probe.remove();
      return result;
    });
    expect(styles.focusedBorder).toBe(styles.expectedBorder);
    expect(styles.disabledOpacity).toBe("0.5");
    expect(styles.ruleUnderPlainRow).toBe("block");
    expect(styles.ruleUnderSelectedRows).toEqual(["none", "none"]);
    expect(styles.fades).toEqual([true, true, false]);
    expect(styles.codeScrolls).toBe(true);
    expect(styles.preInside).toBe(true);
    expect(styles.timeLinkColour).toBe(styles.ink);
  });
});

describe("Overlay", () => {
  test("keeps the focus inside while tabbing, closes on Escape and gives the focus back", async () => {
    await openGallery("dark");
    const opener = page.getByRole("button", { name: "Plain overlay" });
    await opener.click();
    const dialog = await dialogNamed("Sample dialog");
    const focused = () =>
      page.evaluate(() => {
        const el = document.activeElement as HTMLElement | null;
        const inside = Boolean(el?.closest('[role="dialog"]'));
        return { inside, name: el?.getAttribute("aria-label") ?? el?.textContent ?? "" };
      });
    expect(await focused()).toEqual({ inside: true, name: "First field" });
    const seen: string[] = [];
    for (let i = 0; i < 6; i++) {
      await page.keyboard.press("Tab");
      const now = await focused();
      expect(now.inside).toBe(true);
      seen.push(now.name);
    }
    expect(seen).toEqual(["Cancel", "Save", "First field", "Cancel", "Save", "First field"]);
    await page.keyboard.press("Shift+Tab");
    expect(await focused()).toEqual({ inside: true, name: "Save" });
    // The page behind is inert.
    expect(await page.evaluate(() => document.getElementById("root")!.closest("[inert]") !== null)).toBe(true);

    await page.keyboard.press("Escape");
    await expect.poll(() => dialog.count()).toBe(0);
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe("Plain overlay");
  });

  test("the window's own buttons stay usable above it: a press on one keeps the dialog open", async () => {
    await openGallery("dark");
    await page.getByRole("button", { name: "Show window controls" }).click();
    await page.getByRole("button", { name: "Plain overlay" }).click();
    const dialog = await dialogNamed("Sample dialog");
    const inert = (selector: string) =>
      page.evaluate((s) => document.querySelector(s)!.closest("[inert]") !== null, selector);
    expect(await inert("#root")).toBe(true);
    expect(await inert('button[aria-label="Minimize"]')).toBe(false);
    expect(await inert('[data-resize-edge="East"]')).toBe(false);
    await page.locator('button[aria-label="Maximize"]').click();
    await page.waitForTimeout(100);
    expect(await dialog.count()).toBe(1);
    await page.keyboard.press("Escape");
    await expect.poll(() => dialog.count()).toBe(0);
  });

  test("a press on the backdrop closes it", async () => {
    await openGallery("dark");
    await page.getByRole("button", { name: "Plain overlay" }).click();
    const dialog = await dialogNamed("Sample dialog");
    await page.mouse.click(10, 800);
    await expect.poll(() => dialog.count()).toBe(0);
  });
});

describe("ContextMenu in a real browser", () => {
  test("a click outside on a button closes the menu without pressing the button", async () => {
    await openGallery("dark");
    const area = page.locator("[data-gallery-menu-area]");
    await area.scrollIntoViewIfNeeded();
    const box = (await area.boundingBox())!;
    await page.mouse.click(box.x + 40, box.y + 20, { button: "right" });
    await page.getByRole("menu").first().waitFor();
    // The "New tag" button would open a prompt if the click reached it.
    await page.getByRole("button", { name: "New tag" }).click({ force: true });
    await expect.poll(() => page.getByRole("menu").count()).toBe(0);
    expect(await page.getByRole("dialog").count()).toBe(0);
    await page.getByRole("button", { name: "New tag" }).click();
    await dialogNamed("New tag");
  });

  test("a right-click outside closes it and opens no other menu", async () => {
    await openGallery("dark");
    const area = page.locator("[data-gallery-menu-area]");
    await area.scrollIntoViewIfNeeded();
    const box = (await area.boundingBox())!;
    await page.mouse.click(box.x + 40, box.y + 20, { button: "right" });
    await page.getByRole("menu").first().waitFor();
    // A second right-click inside the area would reopen the menu at once if it got through.
    await page.mouse.click(box.x + box.width - 30, box.y + box.height - 10, { button: "right" });
    await expect.poll(() => page.getByRole("menu").count()).toBe(0);
    await page.waitForTimeout(100);
    expect(await page.getByRole("menu").count()).toBe(0);
  });
});

describe("calendar fields", () => {
  test("the people picker, reminders and the all-day switch in a real browser", async () => {
    await openGallery("light");
    const fields = page.locator("[data-gallery-event-fields]");
    await fields.scrollIntoViewIfNeeded();
    const people = fields.getByRole("combobox", { name: "Invite people" });
    await people.fill("Ann Example <Ann@Example.COM>");
    await people.press("Enter");
    await fields.getByTitle("ann@example.com").waitFor();
    // Without a sidecar nothing is suggested, and the typed text still works.
    expect(await page.getByRole("listbox", { name: "Suggested people" }).count()).toBe(0);
    await fields.getByRole("button", { name: "Add reminder" }).click();
    expect(await fields.getByRole("combobox", { name: "Reminder" }).count()).toBe(2);
    await fields.getByLabel("All day").check();
    await fields.getByLabel("Last day").waitFor();
    await shot("light-event-fields");
    await fields.getByLabel("All day").uncheck();
    await fields.getByLabel("Starts").waitFor();
    expect(browser.errors).toEqual([]);
  });
});
