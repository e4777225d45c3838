import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { bindingsFor, reloadKeymap } from "../core/keymap";
import { ShortcutSettings } from "./ShortcutSettings";

beforeEach(() => {
  localStorage.clear();
  reloadKeymap();
});
afterEach(cleanup);

const keyButton = (label: string) => screen.getByRole("button", { name: `Change the keys for ${label}` });
const key = (k: string, mods: KeyboardEventInit = {}) => fireEvent.keyDown(window, { key: k, ...mods });

test("Shift alone keeps waiting; Shift with J becomes the shortcut's one key", () => {
  render(<ShortcutSettings />);
  fireEvent.click(keyButton("Star or unstar"));
  expect(keyButton("Star or unstar").textContent).toBe("Press keys…");
  key("Shift", { shiftKey: true });
  expect(keyButton("Star or unstar").textContent).toBe("Press keys…");
  key("J", { shiftKey: true });
  expect(bindingsFor("star")).toEqual(["shift+j"]);
  expect(keyButton("Star or unstar").textContent).not.toBe("Press keys…");
  expect(screen.getByRole("button", { name: "Reset Star or unstar to its default keys" })).toBeTruthy();
});

test("Enter is refused with a note and the keys stay as they were", () => {
  render(<ShortcutSettings />);
  fireEvent.click(keyButton("Archive"));
  key("Enter");
  expect(screen.getByText("Enter is fixed and can't be used for a shortcut.")).toBeTruthy();
  expect(bindingsFor("archive")).toEqual(["e"]);
  expect(keyButton("Archive").textContent).not.toBe("Press keys…");
});

test("taking the palette's keys names the palette and leaves it without them", () => {
  render(<ShortcutSettings />);
  fireEvent.click(keyButton("Search mail"));
  key("k", { ctrlKey: true });
  expect(screen.getByText('Ctrl+K moved here from "Open the command palette", which now has no key.')).toBeTruthy();
  expect(bindingsFor("search")).toEqual(["cmd+k"]);
  expect(bindingsFor("palette")).toEqual([]);
  expect(JSON.parse(localStorage.getItem("quillpost.keymap")!)).toEqual({ search: ["cmd+k"], palette: [] });
  fireEvent.click(screen.getByRole("button", { name: "Restore defaults" }));
  expect(bindingsFor("palette")).toEqual(["cmd+k"]);
  expect(screen.queryByText(/moved here/)).toBeNull();
  expect(screen.queryByRole("button", { name: /to its default keys$/ })).toBeNull();
});

test("while a key button waits no key reaches the page, Escape included, and Escape only stops the waiting", () => {
  const page = vi.fn();
  window.addEventListener("keydown", page);
  try {
    render(<ShortcutSettings />);
    fireEvent.click(keyButton("Snooze"));
    key("j");
    expect(page).not.toHaveBeenCalled();
    expect(bindingsFor("snooze")).toEqual(["j"]);
    expect(bindingsFor("next")).toEqual(["ArrowDown"]);
    expect(screen.getByText('J moved here from "Next message".')).toBeTruthy();
    fireEvent.click(keyButton("Snooze"));
    key("Escape");
    expect(page).not.toHaveBeenCalled();
    expect(bindingsFor("snooze")).toEqual(["j"]);
    // Waiting is over: the next Escape is the page's again.
    key("Escape");
    expect(page).toHaveBeenCalledTimes(1);
  } finally {
    window.removeEventListener("keydown", page);
  }
});

test("the key button losing the focus, or a second press, stops the waiting", () => {
  render(<ShortcutSettings />);
  fireEvent.click(keyButton("Reply"));
  fireEvent.blur(keyButton("Reply"));
  expect(keyButton("Reply").textContent).not.toBe("Press keys…");
  fireEvent.click(keyButton("Reply"));
  fireEvent.click(keyButton("Reply"));
  expect(keyButton("Reply").textContent).not.toBe("Press keys…");
  key("x");
  expect(bindingsFor("reply")).toEqual(["cmd+r"]);
});
