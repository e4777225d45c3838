// Every change of the list or the selection goes through here: the model
// changes first (`Mailbox.changeThreads`, which sends nothing), then this
// carries out what the change asks of others: a thread just opened is marked
// read with the sidecar, the shell hears the inbox's unread count, and a
// selected draft goes to the composer.
import { markThreadRead, type AccountInfo, type ThreadSummary } from "./api";
import { refreshFolderCounts } from "./countsLoading";
import type { Mailbox } from "./model/Mailbox";
import type { ThreadsChange } from "./model/threadsChange";
import { setUnreadCount, unreadInInbox } from "./unreadBadge";

export function commitThreads(box: Mailbox, change: ThreadsChange, accounts?: readonly AccountInfo[]): void {
  const inboxBefore = box.list.getState().inboxCache;
  const { list, toMarkRead, draft } = box.changeThreads(change, accounts);
  for (const threadId of toMarkRead) box.answer(markThreadRead(threadId), () => refreshFolderCounts(box));
  if (list.inboxCache !== inboxBefore && list.inboxCache) tellShellUnread(box, unreadInInbox(list.inboxCache));
  if (draft !== null) box.draftOpened(draft);
}

// The tray and dock hear a count only when it changed.
export function tellShellUnread(box: Mailbox, count: number): void {
  if (count === box.shellUnread) return;
  box.shellUnread = count;
  setUnreadCount(count);
}

// Replaces the loaded list (and the inbox cache where it holds other threads)
// by `change`, together with a change of the selection when given: threads
// that leave the list must not hand the selection on to the next thread first.
export function updateThreads(
  box: Mailbox,
  change: (list: readonly ThreadSummary[]) => readonly ThreadSummary[],
  selection?: ThreadsChange["selection"],
): void {
  const { loadedList, inboxCache } = box.list.getState();
  const list: ThreadsChange["list"] = {};
  if (loadedList) list.loadedList = change(loadedList);
  if (inboxCache && inboxCache !== loadedList) list.inboxCache = change(inboxCache);
  commitThreads(box, { list, selection });
}
