import { expect, test } from "vitest";
import { captureStep, movedMessage } from "./keyCapture";

const press = (key: string, mods: Partial<{ ctrl: boolean; meta: boolean; alt: boolean; shift: boolean }> = {}) => ({
  key,
  ctrlKey: mods.ctrl ?? false,
  metaKey: mods.meta ?? false,
  altKey: mods.alt ?? false,
  shiftKey: mods.shift ?? false,
});

test.each([
  ["Shift alone keeps waiting", press("Shift", { shift: true }), { kind: "wait" }],
  ["Control alone keeps waiting", press("Control", { ctrl: true }), { kind: "wait" }],
  ["Shift with J", press("J", { shift: true }), { kind: "bind", binding: "shift+j" }],
  ["Ctrl with K", press("k", { ctrl: true }), { kind: "bind", binding: "cmd+k" }],
  ["Escape cancels", press("Escape"), { kind: "cancel" }],
  ["Enter is refused", press("Enter"), { kind: "refuse", message: "Enter is fixed and can't be used for a shortcut." }],
  ["Tab is refused", press("Tab"), { kind: "refuse", message: "Tab is fixed and can't be used for a shortcut." }],
  [
    "Shift+Tab is refused",
    press("Tab", { shift: true }),
    { kind: "refuse", message: "Shift+Tab is fixed and can't be used for a shortcut." },
  ],
])("%s", (_name, event, step) => {
  expect(captureStep(event, false)).toEqual(step);
});

test("the note names the shortcut the keys came from, and promises no keys only when none are left", () => {
  expect(movedMessage("cmd+k", "Open the command palette", 0, false)).toBe(
    'Ctrl+K moved here from "Open the command palette", which now has no key.',
  );
  expect(movedMessage("j", "Next message", 1, false)).toBe('J moved here from "Next message".');
});
