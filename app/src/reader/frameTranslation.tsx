// Translation of one message body: the whole email in place of its frame, or
// a selection in a popover, started from the Translate button, a menu, or by
// itself for mail in a language the user does not read.
import { useRef, useState } from "react";
import type { ContextMenuItem } from "../core/ContextMenu";
import { errorText } from "../core/shell";
import { copyPlainText, type FrameMenuFunctions } from "./frames";
import { foreignLanguage } from "./languageGuess";
import type { ThreadMessage } from "./readerSidecar";
import { readLanguages, translateText, type TranslateResult } from "./translation";

export type { TranslateResult } from "./translation";

export type WholeTranslation =
  | null
  | { phase: "loading" }
  | { phase: "done"; result: TranslateResult; original: boolean }
  | { phase: "failed"; message: string };

export interface TranslationPopoverState {
  // Window coordinates of the selection's lower left corner.
  x: number;
  y: number;
  source: string;
  phase: "loading" | "done" | "failed";
  text: string;
  from: string;
  same: boolean;
  message: string;
}

export interface FrameMenuState {
  x: number;
  y: number;
  // The selected text, "" when nothing is selected.
  selection: string;
  // The `href` of the link under the pointer.
  link: string | null;
}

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
  popover: TranslationPopoverState | null;
  closePopover(): void;
  frameMenu: FrameMenuState | null;
  closeFrameMenu(): void;
  menuFunctions: FrameMenuFunctions;
  toggle(): void;
}

type FrameRef = { current: HTMLIFrameElement | null };

// The rendered text of the frame's body: folded quotes and hidden parts stay out.
export function visibleText(doc: Document): string {
  return (doc.body?.innerText ?? doc.body?.textContent ?? "").trim();
}

// Reaching into the frame never fails outward: what cannot be read is empty.
function selectedText(frame: HTMLIFrameElement | null): string {
  try {
    return frame?.contentWindow?.getSelection()?.toString().trim() ?? "";
  } catch {
    return "";
  }
}

function bodyText(frame: HTMLIFrameElement | null): string {
  try {
    const doc = frame?.contentDocument;
    return doc ? visibleText(doc) : "";
  } catch {
    return "";
  }
}

// Where the popover opens: just below the selection, or near the frame's corner.
export function selectionPoint(frame: HTMLIFrameElement | null): { x: number; y: number } {
  let box = { left: 0, top: 0 };
  try {
    if (!frame) return { x: 20, y: 20 };
    box = frame.getBoundingClientRect();
    const selection = frame.contentWindow?.getSelection();
    if (selection && selection.rangeCount > 0) {
      const range = selection.getRangeAt(0).getBoundingClientRect();
      if (range.width > 0 || range.height > 0) return { x: box.left + range.left, y: box.top + range.bottom + 6 };
    }
  } catch {
    // the corner below
  }
  return { x: box.left + 20, y: box.top + 20 };
}

export function wholeLabel(whole: WholeTranslation): string {
  if (whole?.phase === "done" && !whole.result.same) return whole.original ? "Show translation" : "Show original";
  return "Translate email";
}

// The frame's own menu: the link, then the selection's items or the whole email's.
export function frameMenuItems(menu: FrameMenuState, functions: FrameMenuFunctions): ContextMenuItem[] {
  const items: ContextMenuItem[] = [];
  if (menu.link !== null) {
    const link = menu.link;
    items.push({ label: "Copy link address", onClick: () => copyPlainText(link) });
  }
  if (menu.selection) {
    const text = menu.selection;
    items.push({ label: "Copy", onClick: () => copyPlainText(text) });
    items.push({ label: "Translate selection", onClick: () => functions.translateSelection(text) });
  } else {
    items.push({ label: functions.wholeLabel, onClick: () => functions.translateWhole() });
  }
  return items;
}

export function useFrameTranslation(frame: FrameRef, message: ThreadMessage, canTranslate: boolean): FrameTranslation {
  const [whole, setWholeState] = useState<WholeTranslation>(null);
  const [popover, setPopover] = useState<TranslationPopoverState | null>(null);
  const [frameMenu, setFrameMenu] = useState<FrameMenuState | null>(null);

  // Callbacks outlive renders (a frame's listeners, answers on their way), so
  // they read the moment's values from here.
  const now = useRef({ whole, message, canTranslate });
  now.current.message = message;
  now.current.canTranslate = canTranslate;
  // Raised by each start and each close, so a late answer can tell it is stale.
  const wholeRun = useRef(0);
  const popoverRun = useRef(0);

  const actions = useRef<ReturnType<typeof makeActions>>();
  actions.current ??= makeActions();

  function makeActions() {
    const setWhole = (next: WholeTranslation) => {
      now.current.whole = next;
      setWholeState(next);
    };

    const translateWhole = () => {
      const current = now.current.whole;
      if (current?.phase === "loading") return;
      if (current?.phase === "done" && !current.result.same) {
        setWhole({ ...current, original: !current.original });
        return;
      }
      const run = ++wholeRun.current;
      setWhole({ phase: "loading" });
      const { message: m } = now.current;
      translateText(bodyText(frame.current) || m.text, m.id).then(
        (result) => {
          if (wholeRun.current === run) setWhole({ phase: "done", result, original: false });
        },
        (error: unknown) => {
          if (wholeRun.current === run) setWhole({ phase: "failed", message: errorText(error) });
        },
      );
    };

    const translateSelection = (source: string) => {
      const run = ++popoverRun.current;
      setPopover({ ...selectionPoint(frame.current), source, phase: "loading", text: "", from: "", same: false, message: "" });
      const settle = (change: Partial<TranslationPopoverState>) => {
        if (popoverRun.current !== run) return;
        setPopover((p) => (p && p.source === source ? { ...p, ...change } : p));
      };
      translateText(source).then(
        (result) => settle({ phase: "done", text: result.same ? source : result.text, from: result.from, same: result.same }),
        (error: unknown) => settle({ phase: "failed", message: errorText(error) }),
      );
    };

    const closePopover = () => {
      popoverRun.current++;
      setPopover(null);
    };

    return {
      translateWhole,
      translateSelection,
      closePopover,
      closeFrameMenu: () => setFrameMenu(null),
      clear: () => {
        wholeRun.current++;
        setWhole(null);
      },
      run: () => {
        const selection = selectedText(frame.current);
        if (selection) translateSelection(selection);
        else translateWhole();
      },
      auto: (text: string) => {
        if (now.current.whole === null && foreignLanguage(text, readLanguages()) !== null) translateWhole();
      },
      listen: (doc: Document) => {
        const onMenu = (event: MouseEvent) => {
          // Without translation the browser's own menu stays.
          if (!now.current.canTranslate) return;
          event.preventDefault();
          let { clientX: x, clientY: y } = event;
          try {
            const el = frame.current;
            const box = el?.getBoundingClientRect();
            if (el && box) {
              x += box.left + el.clientLeft;
              y += box.top + el.clientTop;
            }
          } catch {
            // the pointer's place in the frame then
          }
          const node = event.target as Node | null;
          const element = node?.nodeType === 1 ? (node as Element) : (node?.parentElement ?? null);
          const link = element?.closest("a[href]")?.getAttribute("href") ?? null;
          setFrameMenu({ x, y, selection: selectedText(frame.current), link });
        };
        // The window never hears presses and keys inside the frame.
        const onPress = () => closePopover();
        const onKey = (event: KeyboardEvent) => {
          if (event.key !== "Escape") return;
          closePopover();
          setFrameMenu(null);
        };
        doc.addEventListener("contextmenu", onMenu);
        doc.addEventListener("mousedown", onPress);
        doc.addEventListener("keydown", onKey);
        return () => {
          doc.removeEventListener("contextmenu", onMenu);
          doc.removeEventListener("mousedown", onPress);
          doc.removeEventListener("keydown", onKey);
        };
      },
    };
  }

  const a = actions.current;
  const showing = whole?.phase === "done" && !whole.original && !whole.result.same ? whole.result : null;
  return {
    whole,
    clear: a.clear,
    run: a.run,
    auto: a.auto,
    listen: a.listen,
    showing,
    popover,
    closePopover: a.closePopover,
    frameMenu,
    closeFrameMenu: a.closeFrameMenu,
    menuFunctions: {
      canTranslate,
      translateSelection: a.translateSelection,
      translateWhole: a.translateWhole,
      wholeLabel: wholeLabel(whole),
    },
    toggle: a.translateWhole,
  };
}
