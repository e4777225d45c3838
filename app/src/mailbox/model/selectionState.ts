// The selection half of the screen's model: the selected row and its anchor,
// the open thread, the checked threads, and a thread waiting to be selected
// once the list holds it.
import { noneChecked, noSelectionAnchor, type CheckedThreads, type SelectionAnchor } from "../selection";

export interface SelectionState {
  // An index into the shown list, -1 for none.
  selected: number;
  anchor: SelectionAnchor;
  // Derived: the thread at the selected index, the one the reader shows.
  openId: string | null;
  checked: CheckedThreads;
  // Selected as soon as a loaded shown list holds it (a message just sent).
  pendingId: string | null;
}

export function initialSelection(): SelectionState {
  return { selected: -1, anchor: noSelectionAnchor, openId: null, checked: noneChecked, pendingId: null };
}
