// The screen's one composer window as the layout sees it: its size, the size
// it comes back to from the minimised bar, and whether it covers the email.
import type { ComposerSize } from "./layout";

export type ComposerMode = "new" | "reply" | "replyAll" | "forward" | "again";

// What a composer is opened for: the message answered or sent again, or the
// address of a new message (the composer's drafting reads them).
export interface ComposerTarget {
  messageId?: string;
  to?: string;
}

export interface ComposerWindow {
  // Raised at each opening; the composer remounts for each.
  openId: number;
  mode: ComposerMode;
  target?: ComposerTarget;
  size: ComposerSize;
  restoreSize: "full" | "half";
  over: boolean;
}

export function openedComposer(previous: ComposerWindow | null, mode: ComposerMode, target?: ComposerTarget): ComposerWindow {
  return { openId: (previous?.openId ?? 0) + 1, mode, target, size: "full", restoreSize: "full", over: false };
}

export function minimisedComposer(w: ComposerWindow): ComposerWindow {
  return { ...w, size: "min", restoreSize: w.size === "half" ? "half" : "full" };
}

export function restoredComposer(w: ComposerWindow, narrow: boolean): ComposerWindow {
  return { ...w, size: w.restoreSize === "half" && !narrow ? "half" : "full" };
}

// The dock button: beside or over the email while a thread is open, else
// half or full size.
export function dockedComposer(w: ComposerWindow, threadOpen: boolean): ComposerWindow {
  if (threadOpen) return { ...w, over: !w.over };
  return { ...w, size: w.size === "half" ? "full" : "half" };
}

export function isDocked(w: ComposerWindow, threadOpen: boolean): boolean {
  return threadOpen ? !w.over : w.size === "half";
}

// A view change makes room for the new list: a full-size composer becomes
// half size (minimised in a narrow window); one over the email stops covering it.
export function composerAfterViewChange(w: ComposerWindow, narrow: boolean): ComposerWindow {
  if (w.size === "full") return { ...w, size: narrow ? "min" : "half", restoreSize: "full", over: false };
  return w.over ? { ...w, over: false } : w;
}

// A new message waiting beside the list goes to the bar when a thread opens.
export function composerAfterThreadOpened(w: ComposerWindow): ComposerWindow {
  return w.mode === "new" && w.size === "half" ? minimisedComposer(w) : w;
}
