// The core's own stores: theme, colour scheme and the user's key bindings.
import { createStore, isRecord, jsonStore, textList } from "./store";

export type ThemeChoice = "light" | "dark" | "system";

// "system" is the absence of the key.
export const themeChoiceStore = createStore<ThemeChoice>({
  key: "quillpost.theme",
  read: (text) => (text === "light" || text === "dark" ? text : "system"),
  write: (choice) => (choice === "system" ? null : choice),
});

export const colourSchemeIds = ["stone", "slate", "sage", "sand", "plum", "sky"] as const;
export type ColourSchemeId = (typeof colourSchemeIds)[number];

export function isColourSchemeId(value: unknown): value is ColourSchemeId {
  return (colourSchemeIds as readonly unknown[]).includes(value);
}

// "stone", the default, is the absence of the key.
export const schemeStore = createStore<ColourSchemeId>({
  key: "quillpost.scheme",
  read: (text) => (isColourSchemeId(text) ? text : "stone"),
  write: (id) => (id === "stone" ? null : id),
});

// The user's overrides: shortcut id to its bindings.
export type KeymapOverrides = Record<string, string[]>;

export const keymapStore = jsonStore<KeymapOverrides>("quillpost.keymap", (stored) => {
  const overrides: KeymapOverrides = {};
  if (!isRecord(stored)) return overrides;
  for (const [id, bindings] of Object.entries(stored)) {
    if (Array.isArray(bindings)) overrides[id] = textList(bindings);
  }
  return overrides;
});
