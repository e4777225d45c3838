// The selected thread and the checked threads, as plain functions over the
// shown list: keeping the selection on its thread when the list changes, and
// checking rows one by one, by range or all at once.
import type { ThreadSummary } from "./api";
import { keepsInUnreadList } from "./filters";

export { keepsInUnreadList };

export interface SelectionAnchor {
  index: number;
  id: string | null;
}

export const noSelectionAnchor: SelectionAnchor = { index: -1, id: null };

// Keeps the selection on the same thread when the list changes; null when
// nothing needs to change.
export function reanchorSelection(
  selected: number,
  anchor: SelectionAnchor,
  shown: readonly ThreadSummary[],
): { selected: number; anchor: SelectionAnchor } | null {
  if (selected !== anchor.index) {
    return { selected, anchor: { index: selected, id: shown[selected]?.id ?? null } };
  }
  if (anchor.id === null || shown[selected]?.id === anchor.id) return null;
  const moved = shown.findIndex((t) => t.id === anchor.id);
  if (moved >= 0) return { selected: moved, anchor: { index: moved, id: anchor.id } };
  return { selected, anchor: { index: selected, id: shown[selected]?.id ?? null } };
}

// The thread's position among the threads that stay in an unread-only list
// while it is the open one; -1 when it is not shown.
export function indexInUnreadList(shown: readonly ThreadSummary[], threadId: string): number {
  let index = 0;
  for (const t of shown) {
    if (t.id === threadId) return index;
    if (t.unread === 1 || t.pinned === 1) index++;
  }
  return -1;
}

export function markActionsFor(threads: readonly ThreadSummary[]): { read: boolean; unread: boolean } {
  return {
    read: threads.length === 0 || threads.some((t) => t.unread === 1),
    unread: threads.length === 0 || threads.some((t) => t.unread !== 1),
  };
}

export interface CheckedThreads {
  ids: ReadonlySet<string>;
  // The id toggled last: one end of the next range.
  rangeAnchor: string | null;
}

export const noneChecked: CheckedThreads = { ids: new Set(), rangeAnchor: null };

// A click on a row's check box (or a Cmd/Ctrl click), with or without Shift.
export function toggleChecked(
  checked: CheckedThreads,
  shown: readonly ThreadSummary[],
  index: number,
  range: boolean,
  selected: number,
): CheckedThreads {
  const thread = shown[index];
  if (!thread) return checked;
  if (range) {
    const anchorRow = checked.rangeAnchor === null ? -1 : shown.findIndex((t) => t.id === checked.rangeAnchor);
    const other = anchorRow >= 0 ? anchorRow : selected;
    if (other >= 0 && other < shown.length) {
      return { ids: setRangeChecked(checked.ids, shown, other, index, true), rangeAnchor: thread.id };
    }
  }
  const ids = new Set(checked.ids);
  if (ids.has(thread.id)) ids.delete(thread.id);
  else ids.add(thread.id);
  return { ids, rangeAnchor: thread.id };
}

// Checks (or unchecks) every shown row between two indexes, both included.
export function setRangeChecked(
  ids: ReadonlySet<string>,
  shown: readonly ThreadSummary[],
  from: number,
  to: number,
  on: boolean,
): ReadonlySet<string> {
  const next = new Set(ids);
  const [lo, hi] = from <= to ? [from, to] : [to, from];
  for (let i = Math.max(0, lo); i <= Math.min(hi, shown.length - 1); i++) {
    if (on) next.add(shown[i]!.id);
    else next.delete(shown[i]!.id);
  }
  return next;
}

export function checkAll(shown: readonly ThreadSummary[]): CheckedThreads {
  return { ids: new Set(shown.map((t) => t.id)), rangeAnchor: shown.at(-1)?.id ?? null };
}

// Ids no longer shown leave the set, and the range anchor with them.
export function keepShownChecked(checked: CheckedThreads, shown: readonly ThreadSummary[]): CheckedThreads {
  if (checked.ids.size === 0 && checked.rangeAnchor === null) return checked;
  const present = new Set<string>();
  let anchorShown = false;
  for (const t of shown) {
    if (checked.ids.has(t.id)) present.add(t.id);
    if (t.id === checked.rangeAnchor) anchorShown = true;
  }
  const rangeAnchor = anchorShown ? checked.rangeAnchor : null;
  if (present.size === checked.ids.size && rangeAnchor === checked.rangeAnchor) return checked;
  return { ids: present, rangeAnchor };
}
