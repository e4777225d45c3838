// One level of undo: the pending removal first, else the last read, star or
// pin change.
import type { Mailbox } from "../model/Mailbox";
import { undoPendingRemoval } from "./removal";

// Keeps `revert` as the one the undo key runs, unless a revert is running now.
export function recordUndo(box: Mailbox, revert: () => void): void {
  if (box.undo.undoing) return;
  box.undo.lastChangeUndo = revert;
}

// The undo key; true when something was undone.
export function undoLastChange(box: Mailbox): boolean {
  if (undoPendingRemoval(box)) return true;
  const revert = box.undo.lastChangeUndo;
  if (!revert) return false;
  box.undo.lastChangeUndo = null;
  box.undo.undoing = true;
  try {
    revert();
  } finally {
    box.undo.undoing = false;
  }
  box.notices.showToast("Undone");
  return true;
}
