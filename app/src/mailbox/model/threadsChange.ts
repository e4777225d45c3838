// The one change of the list and the selection together, as a function of
// values: the shown list follows the loaded list and the filters, the
// selection stays on its thread, a newly open thread is shown read, the
// checked set keeps only shown rows and the inbox cache follows the inbox.
// It sends nothing: what opening a thread asks of the sidecar comes back in
// the result (`toMarkRead`, `draft`) for `commitThreads` to carry out.
import type { AccountInfo, ThreadSummary } from "../api";
import { keepsInUnreadList, shownThreads, unreadOnlyInForce } from "../filters";
import { adjustedFolderCounts, type FolderCounts } from "../folderCounts";
import { keepShownChecked, noSelectionAnchor, reanchorSelection } from "../selection";
import { isDraftsView, isInboxLike } from "../views";
import { hasSearch, noIds, patchThread, threadIndex, type ListState } from "./listState";
import type { SelectionState } from "./selectionState";

export interface ThreadsChange {
  list?: Partial<Omit<ListState, "shown">>;
  selection?: Partial<Omit<SelectionState, "openId">>;
}

export interface ThreadsInputs {
  canModify: boolean;
  accounts: readonly AccountInfo[];
  // The accounts the shown list was last derived with.
  accountsBefore: readonly AccountInfo[];
  folderCounts: FolderCounts;
}

export interface ThreadsChanged {
  list: ListState;
  selection: SelectionState;
  folderCounts: FolderCounts;
  // Unread threads that were opened (already shown read), to be marked read.
  toMarkRead: string[];
  // A row of the Drafts view was selected: its thread, for the composer.
  draft: string | null;
}

type Threads = ListState & SelectionState;

const listKeys: readonly (keyof ListState)[] = [
  "view",
  "loadedList",
  "inboxCache",
  "listLimit",
  "folderRows",
  "pagingState",
  "searchText",
  "lastSearch",
  "hiddenThreadIds",
  "keptReadIds",
  "flags",
  "shown",
];
const selectionKeys: readonly (keyof SelectionState)[] = ["selected", "anchor", "openId", "checked", "pendingId"];

// The part of `next` named by `keys`; `before` itself when none of them changed,
// so a store whose part stayed tells nobody.
function part<S extends object>(next: Threads, before: S, keys: readonly (keyof S)[]): S {
  const source = next as unknown as S;
  if (keys.every((key) => source[key] === before[key])) return before;
  const out = {} as S;
  for (const key of keys) out[key] = source[key];
  return out;
}

// Fills in what follows from `next` (a fresh object, changed in place)
// compared with `prev`. `shownFollows`: `next.shown` already matches its list.
function derive(next: Threads, prev: Threads, accounts: readonly AccountInfo[], accountsChanged: boolean, shownFollows = false): Threads {
  const listChanged =
    accountsChanged ||
    next.loadedList !== prev.loadedList ||
    next.hiddenThreadIds !== prev.hiddenThreadIds ||
    next.view !== prev.view ||
    next.searchText !== prev.searchText ||
    next.keptReadIds !== prev.keptReadIds ||
    next.flags !== prev.flags;
  if (listChanged && !shownFollows) {
    next.shown = next.loadedList
      ? shownThreads({
          loadedList: next.loadedList,
          hiddenThreadIds: next.hiddenThreadIds,
          view: next.view,
          searchText: next.searchText,
          keptReadIds: next.keptReadIds,
          flags: next.flags,
          accounts,
        })
      : [];
  }
  const moved = reanchorSelection(next.selected, next.anchor, next.shown);
  if (moved) {
    next.selected = moved.selected;
    next.anchor = moved.anchor;
  }
  if (listChanged) next.checked = keepShownChecked(next.checked, next.shown);
  if (next.loadedList && isInboxLike(next.view) && !hasSearch(next) && next.inboxCache !== next.loadedList) {
    next.inboxCache = next.loadedList;
  }
  if (next.pendingId !== null && next.loadedList) {
    const i = next.shown.findIndex((t) => t.id === next.pendingId);
    if (i >= 0) {
      next.pendingId = null;
      next.selected = i;
      next.anchor = { index: i, id: next.shown[i]!.id };
    }
  }
  return next;
}

interface Opened {
  next: Threads;
  shownFollows: boolean;
  folderCounts: FolderCounts;
  markRead: boolean;
}

// A thread became the open one: it is shown read, and an unread-only list
// keeps exactly this thread while it is open. The anchor already names it, so
// the selection follows it if rows above drop out. Only this thread's unread
// flag and the kept thread can change what the filters keep, so the shown
// list is patched there rather than filtered afresh over the whole list;
// `shownFollows` tells `derive` so.
function openThread(next: Threads, id: string, canModify: boolean, folderCounts: FolderCounts): Opened {
  const at = next.selected;
  const thread = next.shown[at]!;
  const listBefore = next.loadedList;
  let shown = next.shown;
  let ownShown = false;
  let follows = true;
  let markRead = false;
  if (thread.unread === 1) {
    if (canModify) {
      folderCounts = adjustedFolderCounts(folderCounts, next.view, [thread], "read", 1);
      markRead = true;
    }
    const wasCache = next.inboxCache === next.loadedList;
    const i = threadIndex(next.loadedList, id, at);
    next.loadedList = patchThread(next.loadedList, id, { unread: 0 }, i);
    next.inboxCache = wasCache ? next.loadedList : patchThread(next.inboxCache, id, { unread: 0 });
    if (i < 0) {
      follows = false;
    } else if (shown === listBefore) {
      // Nothing is filtered out: the list is what is shown.
      shown = next.loadedList!;
    } else {
      const patched = shown.slice();
      patched[at] = next.loadedList![i]!;
      shown = patched;
      ownShown = true;
    }
  }
  if (unreadOnlyInForce(next.view, next.searchText, next.flags)) {
    const kept = new Set([id]);
    // A thread kept before drops out unless it stays on its own.
    for (const before of next.keptReadIds) {
      if (before === id) continue;
      const i = shown.findIndex((t) => t.id === before);
      if (i < 0 || keepsInUnreadList(shown[i]!, kept)) continue;
      if (!ownShown) {
        shown = shown.slice();
        ownShown = true;
      }
      (shown as ThreadSummary[]).splice(i, 1);
    }
    next.keptReadIds = kept;
  }
  if (follows) next.shown = shown;
  return { next, shownFollows: follows, folderCounts, markRead };
}

export function changeThreads(
  before: { list: ListState; selection: SelectionState },
  change: ThreadsChange,
  inputs: ThreadsInputs,
): ThreadsChanged {
  const { accounts } = inputs;
  const prev: Threads = { ...before.list, ...before.selection };
  let next = derive({ ...prev, ...change.list, ...change.selection }, prev, accounts, accounts !== inputs.accountsBefore);
  let draft: string | null = null;
  if (isDraftsView(next.view) && next.selected >= 0) {
    draft = next.shown[next.selected]?.id ?? null;
    next.selected = -1;
    next.anchor = noSelectionAnchor;
  }
  let folderCounts = inputs.folderCounts;
  const toMarkRead: string[] = [];
  for (let round = 0; round < 3; round++) {
    const open = next.selected >= 0 ? (next.shown[next.selected]?.id ?? null) : null;
    if (open === next.openId) break;
    next.openId = open;
    if (open === null) continue;
    const opened = openThread({ ...next }, open, inputs.canModify, folderCounts);
    folderCounts = opened.folderCounts;
    if (opened.markRead) toMarkRead.push(open);
    next = derive(opened.next, next, accounts, false, opened.shownFollows);
  }
  if (next.selected === -1 && next.keptReadIds.size > 0) next = derive({ ...next, keptReadIds: noIds }, next, accounts, false);
  return {
    list: part(next, before.list, listKeys),
    selection: part(next, before.selection, selectionKeys),
    folderCounts,
    toMarkRead,
    draft,
  };
}
