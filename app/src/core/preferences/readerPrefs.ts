// Stores of the reader: remote images, privacy switches and translation.
import { readStored } from "./storage";
import { booleanPreference, createStore, defaultOffStore, defaultOnStore, jsonStore, textList } from "./store";

export const loadRemoteImagesStore = defaultOnStore("quillpost.loadRemoteImages");
export const imageRelayStore = defaultOnStore("quillpost.imageRelay");
export const blockTrackersStore = booleanPreference("quillpost.blockTrackers", true);
export const cleanLinksStore = booleanPreference("quillpost.cleanLinks", true);
export const quoteImagesStore = defaultOffStore("quillpost.quoteImages");

// The English name of the language chosen as translation target, or null
// when none was chosen (see `translateTarget`).
export const translateToStore = createStore<string | null>({
  key: "quillpost.translateTo",
  read: (text) => (text === null || text === "" ? null : text),
  write: (name) => (name === null || name === "" ? null : name),
});

// Without a choice: the English name of the page language, else "English".
export function defaultTranslateTarget(language: string = typeof navigator === "undefined" ? "" : navigator.language): string {
  const primary = language.split("-")[0]?.toLowerCase() ?? "";
  if (!primary) return "English";
  try {
    const name = new Intl.DisplayNames(["en"], { type: "language" }).of(primary);
    return name && name.toLowerCase() !== primary ? name : "English";
  } catch {
    return "English";
  }
}

export function translateTarget(choice: string | null = translateToStore.get()): string {
  return choice ?? defaultTranslateTarget();
}

// Automatic translation, on only when stored as "1". A read-language list
// that is not JSON means the translation settings were damaged: automatic
// translation then reads as off rather than translating by a list nobody chose.
export const autoTranslateStore = createStore<boolean>({
  key: "quillpost.autoTranslate",
  read: (text) => text === "1" && readListIsJson(readStored("quillpost.readLanguages")),
  write: (on) => (on ? "1" : "0"),
});

function readListIsJson(text: string | null): boolean {
  if (text === null) return true;
  try {
    JSON.parse(text);
    return true;
  } catch {
    return false;
  }
}

// Languages the user reads, or null when none were stored (the reader then
// counts English and the target language).
export const readLanguagesStore = jsonStore<string[] | null>("quillpost.readLanguages", (stored) =>
  Array.isArray(stored) ? textList(stored) : null,
);
