// The list half of the screen's model: the current view, its loaded list and
// the inbox cache, how far each is paged, the search text, and the inputs of
// the filters; `shown` is derived from them (see `changeThreads`).
import type { ThreadSummary } from "../api";
import { currentFilterFlags, type FilterFlags } from "../filters";
import { inboxView, type View } from "../views";

export type PagingState = "idle" | "loading" | "done";

export const firstListLimit = 200;
export const folderPageRows = 100;

export interface ListState {
  view: View;
  // The loaded threads of the view; null while loading.
  loadedList: readonly ThreadSummary[] | null;
  // The last inbox list; null until one arrived.
  inboxCache: readonly ThreadSummary[] | null;
  listLimit: number;
  folderRows: number;
  pagingState: PagingState;
  searchText: string;
  lastSearch: string;
  // Threads waiting in an undo window; the list leaves them out.
  hiddenThreadIds: ReadonlySet<string>;
  // Threads an unread-only list keeps although read (the open one).
  keptReadIds: ReadonlySet<string>;
  flags: FilterFlags;
  // Derived: the threads the list shows.
  shown: readonly ThreadSummary[];
}

export const noIds: ReadonlySet<string> = new Set();

export function initialList(): ListState {
  return {
    view: inboxView,
    loadedList: null,
    inboxCache: null,
    listLimit: firstListLimit,
    folderRows: folderPageRows,
    pagingState: "idle",
    searchText: "",
    lastSearch: "",
    hiddenThreadIds: noIds,
    keptReadIds: noIds,
    flags: currentFilterFlags(),
    shown: [],
  };
}

export const hasSearch = (s: { searchText: string }) => s.searchText.trim() !== "";

// Where a thread is in a list (looked for at `hint` first); -1 when it is not there.
export function threadIndex(list: readonly ThreadSummary[] | null, id: string, hint = -1): number {
  if (!list) return -1;
  return list[hint]?.id === id ? hint : list.findIndex((t) => t.id === id);
}

// Patch one thread of a list by id (looked for at `hint` first); the same
// list when it is not there.
export function patchThread(
  list: readonly ThreadSummary[] | null,
  id: string,
  patch: Partial<ThreadSummary>,
  hint = -1,
): readonly ThreadSummary[] | null {
  if (!list) return list;
  const i = threadIndex(list, id, hint);
  if (i < 0) return list;
  const next = list.slice();
  next[i] = { ...list[i]!, ...patch };
  return next;
}
