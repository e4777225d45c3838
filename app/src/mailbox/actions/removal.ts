// The changes that take threads out of the list: archive, delete, spam, move
// to a folder and back to the inbox. The rows vanish at once, but the
// sidecar hears of it only when the undo window of 10 s ends, the next
// removal starts, the page is hidden or the screen goes; until then Undo
// brings the rows back without a request. One removal is pending at a time.
import { errorText } from "../../core/shell";
import {
  archiveThread,
  archiveThreads,
  moveThreadsBackToInbox,
  moveThreadsTo,
  spamThreadsNow,
  trashThread,
  trashThreads,
  type ThreadSummary,
} from "../api";
import { commitThreads } from "../commitThreads";
import { refreshFolderCounts } from "../countsLoading";
import type { CountChange } from "../folderCounts";
import { refreshInbox, reloadView } from "../loading";
import type { Mailbox } from "../model/Mailbox";
import type { ThreadsChange } from "../model/threadsChange";
import type { PendingRemoval } from "../model/undoState";
import { noneChecked, noSelectionAnchor } from "../selection";
import { isInboxLike } from "../views";
import { handOverRemoval } from "./heldRemovals";

export const undoWindowMs = 10_000;
const removalTimer = "removal";

function withoutIds(set: ReadonlySet<string>, ids: readonly string[]): ReadonlySet<string> {
  const next = new Set(set);
  for (const id of ids) next.delete(id);
  return next;
}

// The ids leave the loaded list and the inbox cache, and stop being hidden:
// a removal the sidecar has carried out.
export function dropRemoved(box: Mailbox, ids: readonly string[]): void {
  const gone = new Set(ids);
  const { loadedList, inboxCache, hiddenThreadIds } = box.list.getState();
  const keep = (list: readonly ThreadSummary[] | null) => (list ? list.filter((t) => !gone.has(t.id)) : list);
  const nextLoaded = keep(loadedList);
  commitThreads(box, {
    list: {
      loadedList: nextLoaded,
      inboxCache: inboxCache === loadedList ? nextLoaded : keep(inboxCache),
      hiddenThreadIds: withoutIds(hiddenThreadIds, ids),
    },
  });
}

// The ids show again.
export function unhide(box: Mailbox, ids: readonly string[]): void {
  commitThreads(box, { list: { hiddenThreadIds: withoutIds(box.list.getState().hiddenThreadIds, ids) } });
}

// Sends the pending removal now. `leaving`: the screen is going away, so the
// answer must not come back to it (see heldRemovals).
export function flushPendingRemoval(box: Mailbox, leaving = false): void {
  const removal = box.undo.pending;
  if (!removal) return;
  box.undo.pending = null;
  box.clearTimer(removalTimer);
  if (leaving) {
    handOverRemoval({ ids: removal.ids, send: removal.send });
    return;
  }
  box.answer(
    removal.send(),
    () => {
      refreshFolderCounts(box);
      if (box.seq.view === removal.viewSeq) {
        dropRemoved(box, removal.ids);
        return;
      }
      // The view changed since (even back to the same one): its list may hold
      // the threads rightly (an archived thread stays in Starred), so they
      // show again once fresh lists of the view and of the inbox say so.
      const { view } = box.list.getState();
      void Promise.all([reloadView(box), isInboxLike(view) ? undefined : refreshInbox(box)]).then(() => unhide(box, removal.ids));
    },
    (err) => {
      removal.undoCounts();
      unhide(box, removal.ids);
      // Loading a folder clears the banner, so the text comes after the reload starts.
      reloadView(box);
      box.notices.showError(errorText(err));
    },
  );
}

// Undo in the toast and the undo key: false when nothing is pending.
export function undoPendingRemoval(box: Mailbox): boolean {
  const removal = box.undo.pending;
  if (!removal) return false;
  box.undo.pending = null;
  box.clearTimer(removalTimer);
  removal.undoCounts();
  unhide(box, removal.ids);
  box.notices.showToast("Undone");
  return true;
}

// Starts a removal whose counts the caller has already changed; the rows
// vanish together with the caller's change of the selection.
export function deferRemoval(
  box: Mailbox,
  ids: readonly string[],
  text: string,
  removal: Omit<PendingRemoval, "ids" | "viewSeq">,
  selection: ThreadsChange["selection"],
): void {
  flushPendingRemoval(box);
  box.undo.lastChangeUndo = null;
  const hidden = new Set(box.list.getState().hiddenThreadIds);
  for (const id of ids) hidden.add(id);
  commitThreads(box, { list: { hiddenThreadIds: hidden }, selection });
  box.undo.pending = { ids, viewSeq: box.seq.view, ...removal };
  box.setTimer(removalTimer, () => flushPendingRemoval(box), undoWindowMs);
  box.notices.showToast({ text, action: { label: "Undo", run: () => void undoPendingRemoval(box) }, ms: undoWindowMs });
}

// The count change of a removal now, and the function that takes it back.
function countChange(box: Mailbox, threads: readonly ThreadSummary[], change: CountChange): () => void {
  const view = box.list.getState().view;
  box.counts.adjust(view, threads, change);
  return () => box.counts.adjust(view, threads, change, -1);
}

function removeOneAt(box: Mailbox, index: number, text: string, send: (threadId: string) => Promise<unknown>): void {
  const { shown } = box.list.getState();
  const thread = shown[index];
  if (!thread) return;
  const n = shown.length;
  const undoCounts = countChange(box, [thread], "leave");
  // Once the thread is hidden, this index holds the thread that followed it
  // (or the new last one).
  const selected = n <= 1 ? -1 : Math.min(index, n - 2);
  const after = shown.filter((t) => t.id !== thread.id);
  const anchor = { index: selected, id: selected >= 0 ? (after[selected]?.id ?? null) : null };
  deferRemoval(box, [thread.id], text, { send: () => send(thread.id), undoCounts }, { selected, anchor });
}

export function archiveThreadAt(box: Mailbox, index: number): void {
  removeOneAt(box, index, "Archived", archiveThread);
}

export function trashThreadAt(box: Mailbox, index: number): void {
  removeOneAt(box, index, "Deleted", trashThread);
}

// The loaded threads with these ids, for the count changes.
function loadedThreads(box: Mailbox, ids: readonly string[]): ThreadSummary[] {
  const wanted = new Set(ids);
  return (box.list.getState().loadedList ?? []).filter((t) => wanted.has(t.id));
}

// Several threads (or one, from a menu): nothing stays selected, nothing checked.
function removeMany(
  box: Mailbox,
  ids: readonly string[],
  change: CountChange,
  text: string,
  send: (ids: string[]) => Promise<unknown>,
): void {
  if (ids.length === 0) return;
  const list = [...ids];
  const undoCounts = countChange(box, loadedThreads(box, list), change);
  deferRemoval(box, list, text, { send: () => send(list), undoCounts }, { selected: -1, anchor: noSelectionAnchor, checked: noneChecked });
}

const checkedIds = (box: Mailbox) => [...box.selection.getState().checked.ids];
const several = (verb: string, n: number) => (n === 1 ? verb : `${verb} ${n} conversations`);

export function archiveChecked(box: Mailbox): void {
  const ids = checkedIds(box);
  removeMany(box, ids, "leave", several("Archived", ids.length), archiveThreads);
}

export function trashChecked(box: Mailbox): void {
  const ids = checkedIds(box);
  removeMany(box, ids, "leave", several("Deleted", ids.length), trashThreads);
}

// The account of a listed folder, or undefined.
export function folderAccount(box: Mailbox, folderId: string): number | undefined {
  return box.places.getState().folders.find((f) => f.id === folderId)?.accountId;
}

// `accountId`: the folder's account when the caller knows it (two accounts
// may hold folders of one id); else the listed folder's.
export function moveThreads(box: Mailbox, ids: readonly string[], folderId: string, accountId?: number): void {
  const account = accountId ?? folderAccount(box, folderId);
  const folder = box.places.getState().folders.find((f) => f.id === folderId && (account === undefined || f.accountId === account));
  const name = folder?.name ?? "the folder";
  const text = ids.length === 1 ? `Moved to ${name}` : `Moved ${ids.length} to ${name}`;
  removeMany(box, ids, { into: folderId }, text, (list) => moveThreadsTo(list, folderId, account));
}

export function spamThreads(box: Mailbox, ids: readonly string[]): void {
  const text = ids.length === 1 ? "Moved to Spam" : `Moved ${ids.length} to Spam`;
  removeMany(box, ids, { into: "SPAM" }, text, spamThreadsNow);
}

// `from`: the folder they leave, or "SPAM" / "TRASH".
export function moveThreadsToInbox(box: Mailbox, ids: readonly string[], from: string): void {
  const text = ids.length === 1 ? "Moved to Inbox" : `Moved ${ids.length} to Inbox`;
  removeMany(box, ids, "leave", text, (list) => moveThreadsBackToInbox(list, from, folderAccount(box, from)));
}
