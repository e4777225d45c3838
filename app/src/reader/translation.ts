// Translation preferences (target language, automatic translation, the
// languages the user reads), the one road to the provider's translation with
// its cache for the page's life, and the page event of a finished translation.
import {
  autoTranslateStore,
  defaultTranslateTarget,
  readLanguagesStore,
  translateTarget,
  translateToStore,
} from "../core/preferences";
import { requestTranslation, type TranslateResult } from "./readerSidecar";

export type { TranslateResult } from "./readerSidecar";
export { translateTarget } from "../core/preferences";

// The languages offered as targets and as read languages, by English name.
export const translationLanguages = [
  "Arabic",
  "Chinese",
  "Danish",
  "Dutch",
  "English",
  "Estonian",
  "Finnish",
  "French",
  "German",
  "Italian",
  "Japanese",
  "Korean",
  "Norwegian",
  "Polish",
  "Portuguese",
  "Russian",
  "Spanish",
  "Swedish",
  "Ukrainian",
] as const;

// The English name of the page's language; may lie outside `translationLanguages`.
export function systemLanguageName(): string {
  return defaultTranslateTarget(typeof navigator === "undefined" ? "" : navigator.language || "en");
}

// null: follow the system language.
export function setTranslateTarget(name: string | null): void {
  translateToStore.set(name);
}

export function useTranslateTarget(): string | null {
  return translateToStore.use();
}

const defaultReadLanguages = ["English"];

// The target first, then the stored read languages (English when none are stored), each once.
export function readLanguages(): string[] {
  const list = [translateTarget(), ...(readLanguagesStore.get() ?? defaultReadLanguages)];
  return list.filter((name, i) => list.indexOf(name) === i);
}

export function setAutoTranslate(on: boolean): void {
  autoTranslateStore.set(on);
}

export function setReadLanguages(names: string[]): void {
  readLanguagesStore.set(names);
}

// The automatic-translation switch and the stored read list (null: the default).
export function useTranslationPrefs(): { on: boolean; read: string[] | null } {
  return { on: autoTranslateStore.use(), read: readLanguagesStore.use() };
}

// Dispatched on the window when a message's translation arrives, so its
// thread's row can show the translated text.
export const translatedEvent = "quillpost:translated";

export interface TranslatedNotice {
  from: string;
  // White space made single spaces, trimmed, at most `noticeLength` characters.
  text: string;
}

export const noticeLength = 300;

export function translatedNotice(result: Pick<TranslateResult, "from" | "text">): TranslatedNotice {
  return { from: result.from, text: result.text.replace(/\s+/g, " ").trim().slice(0, noticeLength) };
}

// Message id + "|" + target → its translation; kept for the page's life.
const cache = new Map<string, TranslateResult>();

// A message's text (with its id) is translated once per target and announced;
// a selected passage (no id) is asked anew every time and never announced.
export async function translateText(text: string, messageId?: string): Promise<TranslateResult> {
  const target = translateTarget();
  const key = messageId === undefined ? null : `${messageId}|${target}`;
  const cached = key === null ? undefined : cache.get(key);
  if (cached) return cached;
  const result = await requestTranslation(text, target, messageId);
  if (key !== null) {
    cache.set(key, result);
    if (!result.same && result.text.trim() !== "") {
      window.dispatchEvent(new CustomEvent<TranslatedNotice>(translatedEvent, { detail: translatedNotice(result) }));
    }
  }
  return result;
}

