// What the user does to the selection: select a row, move by key, and check
// rows one by one, by range or all at once. Opening a thread is the commit's
// business (`commitThreads`).
import { commitThreads } from "./commitThreads";
import type { Mailbox } from "./model/Mailbox";
import { checkAll, noneChecked, setRangeChecked, toggleChecked } from "./selection";

// Selects the row at `index` of the shown list (-1 for none).
export function select(box: Mailbox, index: number): void {
  const { shown } = box.list.getState();
  const i = index >= 0 && index < shown.length ? index : -1;
  commitThreads(box, { selection: { selected: i, anchor: { index: i, id: i >= 0 ? shown[i]!.id : null } } });
}

// The "next" and "prev" keys.
export function moveSelection(box: Mailbox, step: 1 | -1): void {
  const { shown } = box.list.getState();
  const { selected } = box.selection.getState();
  if (shown.length === 0) return;
  const next = step === 1 ? (selected < 0 ? 0 : Math.min(shown.length - 1, selected + 1)) : Math.max(0, selected - 1);
  if (next !== selected) select(box, next);
}

export function toggleCheck(box: Mailbox, index: number, range: boolean): void {
  const { checked, selected } = box.selection.getState();
  commitThreads(box, { selection: { checked: toggleChecked(checked, box.list.getState().shown, index, range, selected) } });
}

export function checkAllShown(box: Mailbox): void {
  commitThreads(box, { selection: { checked: checkAll(box.list.getState().shown) } });
}

export function setRowsChecked(box: Mailbox, from: number, to: number, on: boolean): void {
  const { checked } = box.selection.getState();
  const ids = setRangeChecked(checked.ids, box.list.getState().shown, from, to, on);
  commitThreads(box, { selection: { checked: { ids, rangeAnchor: checked.rangeAnchor } } });
}

export function clearChecked(box: Mailbox): void {
  commitThreads(box, { selection: { checked: noneChecked } });
}
