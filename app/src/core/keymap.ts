// The rebindable keyboard shortcuts: the table, the platform rules that turn
// key presses into bindings and bindings into key caps, and the user's
// overrides. A binding is "ctrl+alt+shift+cmd+key" with any modifiers left
// out; "cmd" is the platform's command key (⌘ on the Mac, Control elsewhere)
// and "ctrl" the other one (Control on the Mac, Meta elsewhere).
import { useSyncExternalStore } from "react";
import { keymapStore, readStoredJson, type KeymapOverrides } from "./preferences";

function userAgent(): string | undefined {
  return typeof navigator === "undefined" ? undefined : navigator.userAgent;
}

export function isMacAgent(ua: string | undefined): boolean {
  return ua === undefined || /mac/i.test(ua);
}

export const isMac = isMacAgent(userAgent());
export const isWindows = !isMac && /windows/i.test(userAgent() ?? "");

export const keyringName = isMac
  ? "the macOS Keychain"
  : isWindows
    ? "Windows Credential Manager"
    : "the system keyring";
export const thisComputerName = isMac ? "this Mac" : "this computer";

export type ShortcutGroup = "Navigate" | "Email";

export interface ShortcutDef {
  id: string;
  label: string;
  group: ShortcutGroup;
  defaults: readonly string[];
}

// The order decides which shortcut owns a binding and the order of the sheet.
export function shortcutTableFor(mac: boolean): readonly ShortcutDef[] {
  const row = (id: string, label: string, group: ShortcutGroup, ...defaults: string[]): ShortcutDef => ({
    id,
    label,
    group,
    defaults,
  });
  return [
    row("palette", "Open the command palette", "Navigate", "cmd+k"),
    row("search", "Search mail", "Navigate", "cmd+f"),
    row("next", "Next message", "Navigate", "j", "ArrowDown"),
    row("prev", "Previous message", "Navigate", "k", "ArrowUp"),
    row("toggleRail", "Folders: full, icons, hidden", "Navigate", mac ? "ctrl+cmd+s" : "shift+cmd+s"),
    row("settings", "Open or close Settings", "Navigate", "cmd+,"),
    row("help", "Show or hide the shortcut list", "Navigate", "?"),
    row("refresh", "Get new mail and events", "Navigate", "shift+cmd+n"),
    row("compose", "New message", "Email", "cmd+n"),
    row("reply", "Reply", "Email", "cmd+r"),
    row("replyAll", "Reply all", "Email", "shift+cmd+r"),
    row("forward", "Forward", "Email", "shift+cmd+f"),
    row("cc", "Show or hide Cc, in the composer", "Email", "shift+cmd+c"),
    row("bcc", "Show or hide Bcc, in the composer", "Email", "shift+cmd+b"),
    row("discard", "Discard, in the composer (no draft kept)", "Email", "shift+cmd+d"),
    row("archive", "Archive", "Email", "e"),
    row("trash", "Delete (to Trash)", "Email", "Backspace", "Delete"),
    row("snooze", "Snooze", "Email", "h"),
    row("star", "Star or unstar", "Email", "s"),
    row("selectAll", "Select all messages", "Email", "cmd+a"),
    row("undo", "Undo the last archive, delete, move, read or star", "Email", "cmd+z"),
    row("inviteAccept", "Accept the open invitation", "Email", "shift+a"),
    row("inviteMaybe", "Answer Maybe to the open invitation", "Email", "shift+m"),
    row("inviteDecline", "Decline the open invitation", "Email", "shift+d"),
    row("dayPanel", "Show or hide my day", "Navigate", "0"),
    row("weekView", "Open my week", "Navigate", "2"),
  ];
}

export const shortcutTable = shortcutTableFor(isMac);

// ---------------------------------------------------------------------------
// The grammar

export interface KeyEventLike {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

const loneModifiers = new Set(["Meta", "Control", "Shift", "Alt", "CapsLock", "Fn"]);

// The binding of a key press, or null for a lone modifier key.
export function bindingFromEvent(event: KeyEventLike, mac: boolean = isMac): string | null {
  if (loneModifiers.has(event.key)) return null;
  let key = event.key;
  const letter = /^[a-z]$/i.test(key);
  if (letter) key = key.toLowerCase();
  else if (key === " ") key = "Space";
  const parts: string[] = [];
  if (mac ? event.ctrlKey : event.metaKey) parts.push("ctrl");
  if (event.altKey) parts.push("alt");
  // "?" or "!" already shows its Shift.
  if (event.shiftKey && (letter || key.length > 1)) parts.push("shift");
  if (mac ? event.metaKey : event.ctrlKey) parts.push("cmd");
  parts.push(key);
  return parts.join("+");
}

// Whether the binding may fire while the focus is in a text field.
export function hasCommandModifier(binding: string): boolean {
  return binding.startsWith("ctrl+") || binding.includes("cmd+");
}

const modifierNames = ["ctrl", "alt", "shift", "cmd"];

function splitBinding(binding: string): { modifiers: string[]; key: string } {
  // A binding that ends in "+" has the key "+": "+" alone, or "cmd++".
  if (binding.endsWith("+")) {
    const rest = binding.slice(0, -1);
    const modifiers = rest === "" ? [] : rest.split("+").filter((part) => part !== "");
    return { modifiers, key: "+" };
  }
  const parts = binding.split("+");
  const key = parts.pop() ?? "";
  return { modifiers: parts, key };
}

const macCaps: Record<string, string> = {
  cmd: "⌘",
  ctrl: "⌃",
  alt: "⌥",
  shift: "⇧",
  Enter: "↵",
  Backspace: "⌫",
  Delete: "⌦",
};
const otherCaps: Record<string, string> = { cmd: "Ctrl", ctrl: "Super", alt: "Alt", shift: "Shift" };
const sharedCaps: Record<string, string> = {
  ArrowDown: "↓",
  ArrowUp: "↑",
  ArrowLeft: "←",
  ArrowRight: "→",
  Escape: "Esc",
};

function keyCap(part: string, mac: boolean): string {
  const own = (mac ? macCaps : otherCaps)[part];
  if (own !== undefined) return own;
  const shared = sharedCaps[part];
  if (shared !== undefined) return shared;
  return [...part].length === 1 ? part.toUpperCase() : part;
}

export function bindingKeyCaps(binding: string, mac: boolean = isMac): string[] {
  const { modifiers, key } = splitBinding(binding);
  const ordered = mac
    ? modifiers
    : ["cmd", "ctrl", "alt", "shift"].filter((m) => modifiers.includes(m)).concat(
        modifiers.filter((m) => !modifierNames.includes(m)),
      );
  return [...ordered, key].map((part) => keyCap(part, mac));
}

export function formatBinding(binding: string, mac: boolean = isMac): string {
  return bindingKeyCaps(binding, mac).join(mac ? "" : "+");
}

const glyphWords: [string, string][] = [
  ["⌘", "Ctrl"],
  ["⌃", "Super"],
  ["⌥", "Alt"],
  ["⇧", "Shift"],
];
const glyphKeys: Record<string, string> = { "↵": "Enter", "⌫": "Backspace", "⌦": "Delete" };
const modifierGlyphs = "⌘⌃⌥⇧";

// A glyph shortcut ("⇧⌘K") as the platform writes it: the same on the Mac,
// words elsewhere ("Ctrl+Shift+K").
export function platformKeys(text: string, mac: boolean = isMac): string {
  if (mac) return text;
  const words = glyphWords.filter(([glyph]) => text.includes(glyph)).map(([, word]) => word);
  const rest = [...text].filter((ch) => !modifierGlyphs.includes(ch)).join("");
  const key = glyphKeys[rest] ?? rest;
  return [...words, key].join("+");
}

const glyphShortcutPattern = /[⌘⌃⌥⇧]+[^\s⌘⌃⌥⇧]/gu;

// Every glyph shortcut inside a text, passed through `platformKeys`.
export function platformKeysInText(text: string, mac: boolean = isMac): string {
  if (mac) return text;
  return text.replace(glyphShortcutPattern, (shortcut) => platformKeys(shortcut, false));
}

export interface FixedShortcut {
  keys: readonly string[];
  label: string;
}

// Keys that cannot be rebound; the shortcut sheet only lists them.
export function fixedShortcutsFor(mac: boolean): readonly FixedShortcut[] {
  return [
    { keys: ["Tab", platformKeys("⇧Tab", mac)], label: "Next or previous inbox filter" },
    { keys: ["Esc"], label: "Close, or clear the selection" },
    { keys: mac ? ["⌘", "↵"] : ["Ctrl", "Enter"], label: "Send, in the composer" },
  ];
}

export const fixedShortcuts = fixedShortcutsFor(isMac);

// ---------------------------------------------------------------------------
// The user's overrides

// Only table ids whose value is a list of texts are kept; then a key the user
// gave to one shortcut is taken from every shortcut that has it by default.
export function normalizeOverrides(
  stored: unknown,
  table: readonly ShortcutDef[] = shortcutTable,
): KeymapOverrides {
  const overrides: KeymapOverrides = {};
  if (typeof stored !== "object" || stored === null || Array.isArray(stored)) return overrides;
  const record = stored as Record<string, unknown>;
  for (const def of table) {
    if (!Object.prototype.hasOwnProperty.call(record, def.id)) continue;
    const value = record[def.id];
    if (Array.isArray(value) && value.every((b) => typeof b === "string")) overrides[def.id] = [...value];
  }
  const taken = new Set(Object.values(overrides).flat());
  for (const def of table) {
    if (overrides[def.id] || !def.defaults.some((b) => taken.has(b))) continue;
    overrides[def.id] = def.defaults.filter((b) => !taken.has(b));
  }
  return overrides;
}

let keymapOverrides: KeymapOverrides = loadKeymap();
let keymapVersion = 0;
const listeners = new Set<() => void>();

// The stored text itself is checked here: a list holding anything but texts
// is dropped whole.
function loadKeymap(): KeymapOverrides {
  return normalizeOverrides(readStoredJson(keymapStore.key));
}

// Reads the stored overrides again, as at page load (tests).
export function reloadKeymap(): void {
  keymapOverrides = loadKeymap();
}

function saveKeymap(): void {
  keymapStore.set(keymapOverrides);
  keymapVersion += 1;
  for (const listener of [...listeners]) listener();
}

function tableRow(id: string): ShortcutDef | undefined {
  return shortcutTable.find((def) => def.id === id);
}

export function bindingsFor(id: string): readonly string[] {
  return keymapOverrides[id] ?? tableRow(id)?.defaults ?? [];
}

export function isRebound(id: string): boolean {
  return Object.prototype.hasOwnProperty.call(keymapOverrides, id);
}

export function shortcutForBinding(binding: string): string | null {
  return shortcutTable.find((def) => bindingsFor(def.id).includes(binding))?.id ?? null;
}

// Gives the binding to the shortcut alone; returns the shortcut it was taken from.
export function rebindShortcut(id: string, binding: string): string | null {
  const owner = shortcutForBinding(binding);
  const next = { ...keymapOverrides };
  if (owner !== null && owner !== id) next[owner] = bindingsFor(owner).filter((b) => b !== binding);
  next[id] = [binding];
  keymapOverrides = next;
  saveKeymap();
  return owner !== null && owner !== id ? owner : null;
}

export function resetShortcut(id: string): void {
  const next = { ...keymapOverrides };
  delete next[id];
  keymapOverrides = next;
  for (const binding of tableRow(id)?.defaults ?? []) {
    for (const def of shortcutTable) {
      if (def.id !== id && bindingsFor(def.id).includes(binding)) {
        keymapOverrides = { ...keymapOverrides, [def.id]: bindingsFor(def.id).filter((b) => b !== binding) };
      }
    }
  }
  saveKeymap();
}

export function resetAllShortcuts(): void {
  keymapOverrides = {};
  saveKeymap();
}

export function matchesShortcut(event: KeyEventLike, id: string): boolean {
  const binding = bindingFromEvent(event);
  return binding !== null && bindingsFor(id).includes(binding);
}

// The key text of a shortcut for tooltips and menus ("" when it has no key).
export function shortcutHint(id: string): string {
  const first = bindingsFor(id)[0];
  return first === undefined ? "" : formatBinding(first);
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

// Renders the component again after every change of the key map.
export function useKeymapVersion(): number {
  return useSyncExternalStore(subscribe, () => keymapVersion);
}
