// Read, star and pin changes: shown at once, then sent; a refusal shows its
// text and loads the view again. (Reverting the last change by key comes
// with the thread actions.)
import { errorText } from "../../core/shell";
import { markThreadRead, markThreadUnread, setThreadsPinned, setThreadsStarred, type ThreadSummary } from "../api";
import type { Mailbox } from "../Mailbox";

function failed(box: Mailbox) {
  return (err: unknown) => {
    box.showError(errorText(err));
    box.reloadView();
  };
}

const flag = (on: boolean) => (on ? 1 : 0) as 0 | 1;

export function markThread(box: Mailbox, threadId: string, read: boolean): void {
  const thread = box.getState().shown.find((t) => t.id === threadId);
  if (thread) box.adjustFolderCounts([thread], read ? "read" : "unread");
  box.updateThreads((list) => list.map((t) => (t.id === threadId ? { ...t, unread: flag(!read) } : t)));
  (read ? markThreadRead : markThreadUnread)(threadId).then(() => box.refreshFolderCounts(), failed(box));
}

export function starThreads(box: Mailbox, ids: readonly string[], on: boolean): void {
  const set = new Set(ids);
  const leaving = !on && box.getState().view.kind === "starred";
  box.updateThreads((list) =>
    leaving && list === box.getState().loadedList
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
  box.updateThreads((list) => pinnedFirst(list.map((t) => (set.has(t.id) ? { ...t, pinned: flag(on) } : t))));
  setThreadsPinned([...ids], on).then(() => {
    if (!on) void box.refreshInbox();
  }, failed(box));
}
