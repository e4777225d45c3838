import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { act, screen } from "@testing-library/react";
import type { Root } from "react-dom/client";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";
import { installFakeShell, type FakeShell } from "../core/shell/fakeShell";
import { formatClock, setDateFormats } from "../core/dates";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const sidecar = (await import("../core/sidecar")).sidecar as unknown as FakeSidecar;
const { applyTitleBarMode, bootPage, dateFormatsWaitMs, dropAppleSystemFonts, withoutAppleSystemFonts } = await import("./boot");

const card = { key: "1:ev:0:10", title: "Design review", start: new Date(2025, 1, 3, 14, 0).getTime(), end: new Date(2025, 1, 3, 15, 0).getTime() };
const reminderSearch = `?reminder=${encodeURIComponent(JSON.stringify(card))}`;

let shell: FakeShell | undefined;
let root: Root | undefined;

beforeEach(() => {
  sidecar.reset();
  document.body.innerHTML = '<div id="root"></div>';
  delete document.documentElement.dataset.titlebar;
});

afterEach(() => {
  act(() => root?.unmount());
  root = undefined;
  shell?.remove();
  shell = undefined;
  setDateFormats(null);
  vi.useRealTimers();
  expect(sidecar.unexpected).toEqual([]);
});

async function boot(search: string, userAgent = "Mozilla/5.0 (X11; Linux x86_64)") {
  await act(async () => {
    root = await bootPage({ search, userAgent });
  });
}

test("an address with a valid card renders only the card; the sidecar is never started", async () => {
  await boot(reminderSearch);
  expect(screen.getByText("Design review")).toBeTruthy();
  expect(screen.getByRole("button", { name: "Close" })).toBeTruthy();
  expect(screen.queryByRole("status")).toBeNull();
  expect(sidecar.started).toBe(false);
});

test.each(["?reminder=%7Bnot%20json", "?reminder=" + encodeURIComponent('{"key":"k","title":"t","start":"soon","end":1}'), ""])(
  "an address without a valid card (%s) renders the application",
  async (search) => {
    await boot(search);
    expect(screen.getByRole("status").textContent).toBe("Starting Quillpost…");
    expect(sidecar.started).toBe(true);
  },
);

test("a page without a root element stops with an error", async () => {
  document.body.innerHTML = "";
  await expect(bootPage({ search: "" })).rejects.toThrow("#root not found");
});

describe("inside the shell", () => {
  test("the first render already uses the shell's date patterns", async () => {
    shell = installFakeShell({
      date_formats: () => ({ locale: "en-US", time: "'at' h:mm a", date: null, dayMonth: null, full: null }),
    });
    await boot(reminderSearch);
    expect(screen.getByText(/at 2:00 PM–at 3:00 PM/)).toBeTruthy();
  });

  test("a failing date_formats still renders, with the page's own formatting", async () => {
    shell = installFakeShell({
      date_formats: () => {
        throw "unsupported";
      },
    });
    await boot(reminderSearch);
    expect(screen.getByText("Design review")).toBeTruthy();
    expect(formatClock(card.start)).not.toMatch(/^at /);
  });

  test("a date_formats that never answers holds the first render only briefly", async () => {
    vi.useFakeTimers();
    shell = installFakeShell({ date_formats: () => new Promise(() => {}) });
    let booted = false;
    const pending = bootPage({ search: reminderSearch }).then((r) => {
      root = r;
      booted = true;
    });
    await vi.advanceTimersByTimeAsync(dateFormatsWaitMs - 1);
    expect(booted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await pending;
    expect(booted).toBe(true);
  });

  test("the application's connection starts while the date patterns are still on their way", async () => {
    vi.useFakeTimers();
    shell = installFakeShell({ date_formats: () => new Promise(() => {}) });
    const pending = bootPage({ search: "" }).then((r) => {
      root = r;
    });
    await vi.advanceTimersByTimeAsync(0);
    expect(sidecar.started).toBe(true);
    await vi.advanceTimersByTimeAsync(dateFormatsWaitMs);
    await pending;
  });

  test("the start screen goes up while the date patterns are still on their way", async () => {
    vi.useFakeTimers();
    shell = installFakeShell({ date_formats: () => new Promise(() => {}) });
    await act(async () => {
      root = await bootPage({ search: "" });
    });
    expect(screen.getByRole("status").textContent).toBe("Starting Quillpost…");
    await vi.advanceTimersByTimeAsync(dateFormatsWaitMs);
  });

  test("on Linux the window draws its own controls; the reminder window never does", async () => {
    shell = installFakeShell({ date_formats: () => null, "plugin:window|is_maximized": () => false });
    await boot("");
    expect(document.documentElement.dataset.titlebar).toBe("controls");
    expect(screen.getByRole("button", { name: "Minimize" })).toBeTruthy();
    act(() => root?.unmount());
    document.body.innerHTML = '<div id="root"></div>';
    await boot(reminderSearch);
    expect(screen.queryByRole("button", { name: "Minimize" })).toBeNull();
  });

  test("a right click on plain text without a selection shows no web view menu; in a field it does", async () => {
    shell = installFakeShell({ date_formats: () => null });
    await boot(reminderSearch);
    const plain = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    screen.getByText("Design review").dispatchEvent(plain);
    expect(plain.defaultPrevented).toBe(true);
    const input = document.body.appendChild(document.createElement("input"));
    const inField = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    input.dispatchEvent(inField);
    expect(inField.defaultPrevented).toBe(false);
  });
});

test.each([
  [true, "Mozilla/5.0 (Windows NT 10.0; Win64; x64)", "controls"],
  [true, "Mozilla/5.0 (X11; Linux x86_64)", "controls"],
  [true, "Mozilla/5.0 (Linux; Android 14)", undefined],
  [true, "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)", "overlay"],
  [false, "Mozilla/5.0 (Windows NT 10.0; Win64; x64)", undefined],
])("title-bar mode in shell=%s for %s", (inShell, userAgent, mode) => {
  const element = document.createElement("html");
  applyTitleBarMode(element, inShell, userAgent);
  expect(element.dataset.titlebar).toBe(mode);
});

test.each([
  [
    '-apple-system, BlinkMacSystemFont, "Segoe UI", Roboto, sans-serif, "Apple Color Emoji"',
    '"Segoe UI", Roboto, sans-serif, "Apple Color Emoji"',
  ],
  ['"-apple-system",blinkmacsystemfont,  Arial,sans-serif', "Arial, sans-serif"],
  ['"Segoe UI", Roboto, sans-serif', null],
  ["-apple-system", null],
  ["", null],
])("the stack %j without Apple's system font names is %j", (stack, expected) => {
  expect(withoutAppleSystemFonts(stack)).toBe(expected);
});

test("Apple's system font names leave the sans-serif stack off Apple systems only", () => {
  const stack = "-apple-system, BlinkMacSystemFont, Roboto, sans-serif";
  for (const [userAgent, expected] of [
    ["Mozilla/5.0 (X11; Linux x86_64)", "Roboto, sans-serif"],
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)", stack],
  ]) {
    const root = document.createElement("div");
    root.style.setProperty("--font-sans", stack);
    dropAppleSystemFonts(root, userAgent);
    expect(root.style.getPropertyValue("--font-sans")).toBe(expected);
  }
});
