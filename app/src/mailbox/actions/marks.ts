// Read, star and pin changes: shown at once, then sent; a refusal shows its
// text and loads the view again. Each records its revert, so the undo key can
// take back the last one.
import { errorText } from "../../core/shell";
import {
  markThreadRead,
  markThreadsRead,
  markThreadsUnread,
  markThreadUnread,
  setThreadsPinned,
  setThreadsStarred,
  type ThreadSummary,
} from "../api";
import { updateThreads } from "../commitThreads";
import { refreshFolderCounts } from "../countsLoading";
import { refreshInbox, reloadView } from "../loading";
import type { Mailbox } from "../model/Mailbox";
import { recordUndo } from "./undo";

function failed(box: Mailbox) {
  return (err: unknown) => {
    // Loading a folder clears the banner, so the text comes after the reload starts.
    reloadView(box);
    box.notices.showError(errorText(err));
  };
}

const flag = (on: boolean) => (on ? 1 : 0) as 0 | 1;

// The threads with these ids as the screen knows them: the loaded list first, then the inbox cache.
function knownThreads(box: Mailbox, ids: readonly string[]): ThreadSummary[] {
  const wanted = new Set(ids);
  const found = new Map<string, ThreadSummary>();
  const { loadedList, inboxCache } = box.list.getState();
  for (const list of [loadedList, inboxCache]) {
    for (const t of list ?? []) if (wanted.has(t.id) && !found.has(t.id)) found.set(t.id, t);
  }
  return [...found.values()];
}

function setUnread(box: Mailbox, ids: readonly string[], read: boolean): void {
  const set = new Set(ids);
  updateThreads(box, (list) => list.map((t) => (set.has(t.id) && t.unread !== flag(!read) ? { ...t, unread: flag(!read) } : t)));
}

export function markThread(box: Mailbox, threadId: string, read: boolean): void {
  recordUndo(box, () => setReadState(box, [threadId], !read));
  const { shown, view } = box.list.getState();
  const thread = shown.find((t) => t.id === threadId);
  if (thread) box.counts.adjust(view, [thread], read ? "read" : "unread");
  setUnread(box, [threadId], read);
  box.answer((read ? markThreadRead : markThreadUnread)(threadId), () => refreshFolderCounts(box), failed(box));
}

// The checked threads; only those that change are reverted by the undo key.
export function markChecked(box: Mailbox, read: boolean): void {
  const ids = [...box.selection.getState().checked.ids];
  if (ids.length === 0) return;
  const changing = knownThreads(box, ids)
    .filter((t) => (t.unread === 1) === read)
    .map((t) => t.id);
  if (changing.length > 0) recordUndo(box, () => setReadState(box, changing, !read));
  const { shown, view } = box.list.getState();
  const checked = new Set(ids);
  box.counts.adjust(view, shown.filter((t) => checked.has(t.id)), read ? "read" : "unread");
  setUnread(box, ids, read);
  box.answer((read ? markThreadsRead : markThreadsUnread)(ids), () => refreshFolderCounts(box), failed(box));
}

// The revert of the two above; a failure only shows its text.
export function setReadState(box: Mailbox, ids: readonly string[], read: boolean): void {
  const { shown, view } = box.list.getState();
  const set = new Set(ids);
  box.counts.adjust(view, shown.filter((t) => set.has(t.id)), read ? "read" : "unread");
  setUnread(box, ids, read);
  box.answer(
    (read ? markThreadsRead : markThreadsUnread)([...ids]),
    () => refreshFolderCounts(box),
    (err) => box.notices.showError(errorText(err)),
  );
}

// The ids whose flag differs from `on`: what a change really changes. Threads
// the screen does not hold count as changing.
function changingIds(box: Mailbox, ids: readonly string[], key: "starred" | "pinned", on: boolean): string[] {
  const known = new Map(knownThreads(box, ids).map((t) => [t.id, t]));
  return ids.filter((id) => {
    const t = known.get(id);
    return !t || (t[key] === 1) !== on;
  });
}

export function starThreads(box: Mailbox, ids: readonly string[], on: boolean): void {
  if (ids.length === 0) return;
  const changing = changingIds(box, ids, "starred", on);
  if (changing.length > 0) recordUndo(box, () => starThreads(box, changing, !on));
  const set = new Set(ids);
  const starredView = box.list.getState().view.kind === "starred";
  const leaving = !on && starredView;
  // Starring in the Starred view (an undone un-star) brings rows the list no longer holds.
  const returning = on && starredView && ids.some((id) => !(box.list.getState().loadedList ?? []).some((t) => t.id === id));
  updateThreads(box, (list) =>
    leaving && list === box.list.getState().loadedList
      ? list.filter((t) => !set.has(t.id))
      : list.map((t) => (set.has(t.id) && t.starred !== flag(on) ? { ...t, starred: flag(on) } : t)),
  );
  box.answer(
    setThreadsStarred([...ids], on),
    () => {
      if (returning && box.list.getState().view.kind === "starred") reloadView(box);
    },
    failed(box),
  );
}

// Pinned threads first, the order otherwise kept.
function pinnedFirst(list: readonly ThreadSummary[]): ThreadSummary[] {
  return [...list.filter((t) => t.pinned === 1), ...list.filter((t) => t.pinned !== 1)];
}

export function pinThreads(box: Mailbox, ids: readonly string[], on: boolean): void {
  if (ids.length === 0) return;
  const changing = changingIds(box, ids, "pinned", on);
  if (changing.length > 0) recordUndo(box, () => pinThreads(box, changing, !on));
  const set = new Set(ids);
  updateThreads(box, (list) => pinnedFirst(list.map((t) => (set.has(t.id) ? { ...t, pinned: flag(on) } : t))));
  box.answer(
    setThreadsPinned([...ids], on),
    () => {
      if (!on) void refreshInbox(box);
    },
    failed(box),
  );
}
