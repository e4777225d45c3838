// Translation of one message body: the whole email in place of its frame, or
// a selection in a popover. Not built yet: every call site goes through this
// hook and bar, which for now translate nothing and show nothing.
import type { FrameMenuFunctions } from "./frames";
import type { ThreadMessage } from "./readerSidecar";

export interface TranslateResult {
  from: string;
  same: boolean;
  text: string;
  cut: boolean;
}

export type WholeTranslation =
  | null
  | { phase: "loading" }
  | { phase: "done"; result: TranslateResult; original: boolean }
  | { phase: "failed"; message: string };

export interface FrameTranslation {
  whole: WholeTranslation;
  clear(): void;
  // Translates the selection when there is one, else the whole email.
  run(): void;
  // The automatic check on a body's visible text.
  auto(text: string): void;
  // Installs the frame's own translation menu on a loaded frame document.
  listen(doc: Document): () => void;
  // The translation to show in place of the frame, or null.
  showing: TranslateResult | null;
  menuFunctions: FrameMenuFunctions;
  toggle(): void;
}

const nothing = () => {};

export function useFrameTranslation(
  _frame: { current: HTMLIFrameElement | null },
  _message: ThreadMessage,
  canTranslate: boolean,
): FrameTranslation {
  return {
    whole: null,
    clear: nothing,
    run: nothing,
    auto: nothing,
    listen: () => nothing,
    showing: null,
    menuFunctions: {
      canTranslate,
      translateSelection: nothing,
      translateWhole: nothing,
      wholeLabel: "Translate email",
    },
    toggle: nothing,
  };
}

export function TranslationBar(_props: { translation: FrameTranslation }) {
  return null;
}
