// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, test } from "vitest";
import {
  bindingFromEvent,
  bindingKeyCaps,
  bindingsFor,
  fixedShortcutsFor,
  formatBinding,
  hasCommandModifier,
  isMac,
  isMacAgent,
  isRebound,
  matchesShortcut,
  normalizeOverrides,
  platformKeys,
  platformKeysInText,
  rebindShortcut,
  reloadKeymap,
  resetAllShortcuts,
  resetShortcut,
  shortcutForBinding,
  shortcutHint,
  shortcutTableFor,
  type KeyEventLike,
} from "./keymap";

const keymapKey = "quillpost.keymap";

function press(key: string, mods: Partial<Omit<KeyEventLike, "key">> = {}): KeyEventLike {
  return { key, ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...mods };
}

beforeEach(() => {
  localStorage.clear();
  reloadKeymap();
});
afterEach(() => {
  localStorage.clear();
  reloadKeymap();
});

test("the test page is not a Mac, so the default rules are the Windows and Linux ones", () => {
  expect(isMac).toBe(false);
  expect(isMacAgent(undefined)).toBe(true);
  expect(isMacAgent("Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)")).toBe(true);
  expect(isMacAgent("Mozilla/5.0 (X11; Linux x86_64)")).toBe(false);
});

describe("key presses to bindings", () => {
  test.each([
    ["Shift and / on a US keyboard", press("?", { shiftKey: true }), false, "?"],
    ["Shift and a", press("A", { shiftKey: true }), false, "shift+a"],
    ["Control, Shift and N off the Mac", press("N", { ctrlKey: true, shiftKey: true }), false, "shift+cmd+n"],
    ["Command, Shift and N on the Mac", press("N", { metaKey: true, shiftKey: true }), true, "shift+cmd+n"],
    ["Control and K on the Mac is the other key", press("k", { ctrlKey: true }), true, "ctrl+k"],
    ["the Super key off the Mac", press("s", { metaKey: true, ctrlKey: true }), false, "ctrl+cmd+s"],
    ["Alt and Shift with a named key", press("ArrowDown", { altKey: true, shiftKey: true }), false, "alt+shift+ArrowDown"],
    ["Shift is not recorded for !", press("!", { shiftKey: true }), false, "!"],
    ["the space bar", press(" ", { ctrlKey: true }), false, "cmd+Space"],
    ["a digit", press("2"), false, "2"],
    ["the comma with the command key", press(",", { ctrlKey: true }), false, "cmd+,"],
  ])("%s", (_name, event, mac, binding) => {
    expect(bindingFromEvent(event, mac)).toBe(binding);
  });

  test.each(["Shift", "Control", "Meta", "Alt", "CapsLock", "Fn"])("%s alone gives no binding", (key) => {
    expect(bindingFromEvent(press(key, { shiftKey: key === "Shift" }), false)).toBeNull();
    expect(matchesShortcut(press(key, { shiftKey: true }), "inviteAccept")).toBe(false);
  });

  test("the bindings find their shortcuts", () => {
    expect(matchesShortcut(press("?", { shiftKey: true }), "help")).toBe(true);
    expect(matchesShortcut(press("A", { shiftKey: true }), "inviteAccept")).toBe(true);
    expect(matchesShortcut(press("N", { ctrlKey: true, shiftKey: true }), "refresh")).toBe(true);
    expect(matchesShortcut(press("n", { ctrlKey: true }), "refresh")).toBe(false);
    expect(matchesShortcut(press("n", { ctrlKey: true }), "compose")).toBe(true);
  });
});

describe("bindings to key caps", () => {
  test.each([
    ["shift+cmd+n", false, ["Ctrl", "Shift", "N"], "Ctrl+Shift+N"],
    ["shift+cmd+n", true, ["⇧", "⌘", "N"], "⇧⌘N"],
    ["ctrl+alt+shift+cmd+x", false, ["Ctrl", "Super", "Alt", "Shift", "X"], "Ctrl+Super+Alt+Shift+X"],
    ["ctrl+cmd+s", true, ["⌃", "⌘", "S"], "⌃⌘S"],
    ["cmd++", false, ["Ctrl", "+"], "Ctrl++"],
    ["+", false, ["+"], "+"],
    ["+", true, ["+"], "+"],
    ["Backspace", true, ["⌫"], "⌫"],
    ["Backspace", false, ["Backspace"], "Backspace"],
    ["cmd+Enter", true, ["⌘", "↵"], "⌘↵"],
    ["ArrowUp", false, ["↑"], "↑"],
    ["Escape", true, ["Esc"], "Esc"],
    ["cmd+,", false, ["Ctrl", ","], "Ctrl+,"],
    ["Space", false, ["Space"], "Space"],
  ])("%s (Mac %s)", (binding, mac, caps, text) => {
    expect(bindingKeyCaps(binding, mac)).toEqual(caps);
    expect(formatBinding(binding, mac)).toBe(text);
  });

  test("the command key decides what fires inside a text field", () => {
    expect(hasCommandModifier("cmd+k")).toBe(true);
    expect(hasCommandModifier("shift+cmd+n")).toBe(true);
    expect(hasCommandModifier("ctrl+s")).toBe(true);
    expect(hasCommandModifier("shift+a")).toBe(false);
    expect(hasCommandModifier("?")).toBe(false);
  });
});

describe("glyph texts", () => {
  test.each([
    ["⇧Tab", "Shift+Tab"],
    ["⌘↵", "Ctrl+Enter"],
    ["⇧⌘K", "Ctrl+Shift+K"],
    ["⌥⌫", "Alt+Backspace"],
    ["⌃⌦", "Super+Delete"],
  ])("%s off the Mac is %s", (glyphs, words) => {
    expect(platformKeys(glyphs, false)).toBe(words);
    expect(platformKeys(glyphs, true)).toBe(glyphs);
  });

  test("glyph shortcuts inside a text are written in words off the Mac", () => {
    expect(platformKeysInText("Search from ⌘F: type, then ⇧⌘↵ to send", false)).toBe(
      "Search from Ctrl+F: type, then Ctrl+Shift+Enter to send",
    );
    expect(platformKeysInText("a lone ⌘ stays", false)).toBe("a lone ⌘ stays");
    expect(platformKeysInText("from ⌘F:", true)).toBe("from ⌘F:");
  });

  test("the fixed keys follow the platform", () => {
    expect(fixedShortcutsFor(false).map((f) => f.keys)).toEqual([["Tab", "Shift+Tab"], ["Esc"], ["Ctrl", "Enter"]]);
    expect(fixedShortcutsFor(true).map((f) => f.keys)).toEqual([["Tab", "⇧Tab"], ["Esc"], ["⌘", "↵"]]);
  });

  test("the rail toggle differs on the Mac", () => {
    const rail = (mac: boolean) => shortcutTableFor(mac).find((d) => d.id === "toggleRail")!.defaults;
    expect(rail(true)).toEqual(["ctrl+cmd+s"]);
    expect(rail(false)).toEqual(["shift+cmd+s"]);
  });
});

describe("rebinding", () => {
  const stored = () => JSON.parse(localStorage.getItem(keymapKey) ?? "null") as unknown;

  test("a key stolen from another shortcut leaves that one its other keys", () => {
    expect(rebindShortcut("archive", "j")).toBe("next");
    expect(bindingsFor("next")).toEqual(["ArrowDown"]);
    expect(bindingsFor("archive")).toEqual(["j"]);
    expect(shortcutForBinding("e")).toBeNull();
    expect(matchesShortcut(press("j"), "archive")).toBe(true);
    expect(matchesShortcut(press("e"), "archive")).toBe(false);
    expect(stored()).toEqual({ next: ["ArrowDown"], archive: ["j"] });
  });

  test("binding a shortcut's own key again names nobody and drops its other keys", () => {
    expect(rebindShortcut("archive", "e")).toBeNull();
    expect(bindingsFor("archive")).toEqual(["e"]);
    expect(rebindShortcut("trash", "Delete")).toBeNull();
    expect(bindingsFor("trash")).toEqual(["Delete"]);
    expect(shortcutForBinding("Backspace")).toBeNull();
  });

  test("moving a key back and forth", () => {
    rebindShortcut("archive", "j");
    expect(rebindShortcut("next", "j")).toBe("archive");
    expect(bindingsFor("next")).toEqual(["j"]);
    expect(bindingsFor("archive")).toEqual([]);
    expect(shortcutHint("archive")).toBe("");
    expect(shortcutHint("next")).toBe("J");
  });

  test("resetting gives the defaults back and takes them from whoever had them", () => {
    rebindShortcut("archive", "j");
    rebindShortcut("star", "e");
    resetShortcut("archive");
    expect(bindingsFor("archive")).toEqual(["e"]);
    expect(bindingsFor("star")).toEqual([]);
    // "next" keeps its own override, so "j" belongs to nobody until it is reset too.
    expect(bindingsFor("next")).toEqual(["ArrowDown"]);
    expect(shortcutForBinding("j")).toBeNull();
    resetShortcut("next");
    expect(bindingsFor("next")).toEqual(["j", "ArrowDown"]);
    expect(isRebound("next")).toBe(false);
  });

  test("resetting all returns every default", () => {
    rebindShortcut("archive", "j");
    resetAllShortcuts();
    expect(stored()).toEqual({});
    expect(bindingsFor("archive")).toEqual(["e"]);
    expect(bindingsFor("next")).toEqual(["j", "ArrowDown"]);
  });

  test("hints follow the rebinding and the platform's words", () => {
    expect(shortcutHint("refresh")).toBe("Ctrl+Shift+N");
    expect(shortcutHint("palette")).toBe("Ctrl+K");
    expect(shortcutHint("trash")).toBe("Backspace");
    rebindShortcut("palette", "shift+cmd+p");
    expect(shortcutHint("palette")).toBe("Ctrl+Shift+P");
    expect(shortcutHint("noSuchShortcut")).toBe("");
    expect(bindingsFor("noSuchShortcut")).toEqual([]);
  });
});

describe("stored overrides", () => {
  function load(text: string): void {
    localStorage.setItem(keymapKey, text);
    reloadKeymap();
  }

  test("a key given to one shortcut is taken from the shortcut that has it by default", () => {
    load(JSON.stringify({ archive: ["j"] }));
    expect(bindingsFor("next")).toEqual(["ArrowDown"]);
    expect(isRebound("next")).toBe(true);
    expect(shortcutForBinding("j")).toBe("archive");
  });

  test.each([
    ["not JSON", "{oops"],
    ["a list", '["j"]'],
    ["a number", "7"],
    ["null", "null"],
  ])("%s gives the defaults", (_name, text) => {
    load(text);
    expect(bindingsFor("archive")).toEqual(["e"]);
    expect(isRebound("archive")).toBe(false);
  });

  test("unknown ids and lists that are not all texts are dropped", () => {
    expect(
      normalizeOverrides({ archive: ["j", 5], star: "x", nonsense: ["q"], help: ["F1"] }, shortcutTableFor(false)),
    ).toEqual({ help: ["F1"] });
  });

  test("an empty list is kept and means no key", () => {
    load(JSON.stringify({ star: [] }));
    expect(bindingsFor("star")).toEqual([]);
    expect(shortcutHint("star")).toBe("");
    expect(matchesShortcut(press("s"), "star")).toBe(false);
  });
});
