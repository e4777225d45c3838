import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { schemeStore, themeChoiceStore } from "./preferences";
import { loadShellWindow } from "./shell";
import { installFakeShell, type FakeShell } from "./shell/fakeShell";
import { initScheme, initTheme, setScheme, setTheme, toggleTheme, useResolvedTheme } from "./theme";

// A system light/dark setting the test can flip, as the page's media query sees it.
const system = { dark: false, listeners: new Set<() => void>() };
function flipSystem(dark: boolean): void {
  system.dark = dark;
  for (const listener of system.listeners) listener();
}

let shell: FakeShell | undefined;

beforeEach(() => {
  system.dark = false;
  window.matchMedia = ((query: string) => ({
    get matches() {
      return query === "(prefers-color-scheme: dark)" && system.dark;
    },
    media: query,
    addEventListener: (_: string, l: () => void) => system.listeners.add(l),
    removeEventListener: (_: string, l: () => void) => system.listeners.delete(l),
  })) as unknown as typeof window.matchMedia;
  localStorage.clear();
  themeChoiceStore.reload();
  schemeStore.reload();
});

afterEach(() => {
  shell?.remove();
  shell = undefined;
  vi.useRealTimers();
});

const theme = () => document.documentElement.getAttribute("data-theme");

test("following the system, the theme changes with it; an explicit choice ignores it", () => {
  system.dark = true;
  initTheme();
  expect(theme()).toBe("dark");
  let renders = 0;
  function Probe() {
    renders++;
    return <span>{useResolvedTheme()}</span>;
  }
  const view = render(<Probe />);
  act(() => flipSystem(false));
  expect(theme()).toBe("light");
  expect(view.container.textContent).toBe("light");

  act(() => setTheme("dark"));
  expect(localStorage.getItem("quillpost.theme")).toBe("dark");
  const before = renders;
  act(() => flipSystem(true));
  act(() => flipSystem(false));
  expect(theme()).toBe("dark");
  expect(renders).toBe(before);
  view.unmount();
});

test("toggling while following a light system stores dark", () => {
  initTheme();
  expect(theme()).toBe("light");
  toggleTheme();
  expect(theme()).toBe("dark");
  expect(localStorage.getItem("quillpost.theme")).toBe("dark");
  toggleTheme();
  expect(localStorage.getItem("quillpost.theme")).toBe("light");
});

test("outside the shell the window is left alone", () => {
  setTheme("dark");
  expect(theme()).toBe("dark");
  // no fake shell is installed: a call would have nowhere to go and throw
});

test("choosing system removes the key, lets the window follow and re-checks 150 ms later", async () => {
  await loadShellWindow(); // loaded once, so the calls below wait on no module fetch
  vi.useFakeTimers();
  shell = installFakeShell({ "plugin:window|set_theme": () => null });
  setTheme("dark");
  await vi.advanceTimersByTimeAsync(0);
  expect(shell.invoke).toHaveBeenLastCalledWith("plugin:window|set_theme", { value: "dark" });

  setTheme("system");
  expect(localStorage.getItem("quillpost.theme")).toBeNull();
  expect(theme()).toBe("light");
  await vi.advanceTimersByTimeAsync(0);
  expect(shell.invoke).toHaveBeenLastCalledWith("plugin:window|set_theme", { value: null });
  // The window went back to a dark system after the page had resolved light.
  system.dark = true;
  await vi.advanceTimersByTimeAsync(149);
  expect(theme()).toBe("light");
  await vi.advanceTimersByTimeAsync(1);
  expect(theme()).toBe("dark");
});

test("a refused window theme changes nothing on the page", async () => {
  shell = installFakeShell({
    "plugin:window|set_theme": () => {
      throw "unsupported";
    },
  });
  setTheme("light");
  await vi.waitFor(() => expect(shell!.invoke).toHaveBeenCalled());
  expect(theme()).toBe("light");
});

test("schemes: stone removes the attribute and the key", () => {
  setScheme("sky");
  expect(document.documentElement.getAttribute("data-scheme")).toBe("sky");
  expect(localStorage.getItem("quillpost.scheme")).toBe("sky");
  setScheme("stone");
  expect(document.documentElement.hasAttribute("data-scheme")).toBe(false);
  expect(localStorage.getItem("quillpost.scheme")).toBeNull();
});

test("a stored scheme that is not in the list gives stone", () => {
  localStorage.setItem("quillpost.scheme", "teal");
  schemeStore.reload();
  document.documentElement.setAttribute("data-scheme", "x");
  initScheme();
  expect(document.documentElement.hasAttribute("data-scheme")).toBe(false);
});
