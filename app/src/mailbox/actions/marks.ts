// Read, star and pin changes: shown at once, then sent; a refusal shows its
// text and loads the view again. (Reverting the last change by key comes
// with the thread actions.)
import { errorText } from "../../core/shell";
import { markThreadRead, markThreadUnread, setThreadsPinned, setThreadsStarred, type ThreadSummary } from "../api";
import { updateThreads } from "../commitThreads";
import { refreshFolderCounts } from "../countsLoading";
import { refreshInbox, reloadView } from "../loading";
import type { Mailbox } from "../model/Mailbox";

function failed(box: Mailbox) {
  return (err: unknown) => {
    box.notices.showError(errorText(err));
    reloadView(box);
  };
}

const flag = (on: boolean) => (on ? 1 : 0) as 0 | 1;

export function markThread(box: Mailbox, threadId: string, read: boolean): void {
  const { shown, view } = box.list.getState();
  const thread = shown.find((t) => t.id === threadId);
  if (thread) box.counts.adjust(view, [thread], read ? "read" : "unread");
  updateThreads(box, (list) => list.map((t) => (t.id === threadId ? { ...t, unread: flag(!read) } : t)));
  (read ? markThreadRead : markThreadUnread)(threadId).then(() => refreshFolderCounts(box), failed(box));
}

export function starThreads(box: Mailbox, ids: readonly string[], on: boolean): void {
  const set = new Set(ids);
  const leaving = !on && box.list.getState().view.kind === "starred";
  updateThreads(box, (list) =>
    leaving && list === box.list.getState().loadedList
      ? list.filter((t) => !set.has(t.id))
      : list.map((t) => (set.has(t.id) ? { ...t, starred: flag(on) } : t)),
  );
  setThreadsStarred([...ids], on).catch(failed(box));
}

// Pinned threads first, the order otherwise kept.
function pinnedFirst(list: readonly ThreadSummary[]): ThreadSummary[] {
  return [...list.filter((t) => t.pinned === 1), ...list.filter((t) => t.pinned !== 1)];
}

export function pinThreads(box: Mailbox, ids: readonly string[], on: boolean): void {
  const set = new Set(ids);
  updateThreads(box, (list) => pinnedFirst(list.map((t) => (set.has(t.id) ? { ...t, pinned: flag(on) } : t))));
  setThreadsPinned([...ids], on).then(() => {
    if (!on) void refreshInbox(box);
  }, failed(box));
}
