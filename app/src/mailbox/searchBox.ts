// The search text as a list state: the header's search box, the palette's
// and the menus' searches, and the results the search dialog hands over.
import { searchThreads, type ThreadSummary } from "./api";
import { commitThreads } from "./commitThreads";
import { changeView } from "./loading";
import { noIds } from "./model/listState";
import type { Mailbox } from "./model/Mailbox";
import { noneChecked, noSelectionAnchor } from "./selection";

export const searchDelayMs = 150;

// At once, or 150 ms after the last keystroke when asked to wait.
export function runSearch(box: Mailbox, text: string, wait = false): void {
  box.clearTimer("search");
  const seq = ++box.seq.search;
  if (text.trim() === "") {
    // Straight to the view: a list of results must never pass for the inbox.
    changeView(box, box.list.getState().view);
    return;
  }
  commitThreads(box, { list: { searchText: text, keptReadIds: noIds }, selection: { selected: -1, checked: noneChecked } });
  const run = () =>
    box.answer(searchThreads(text), (list) => {
      if (seq === box.seq.search) commitThreads(box, { list: { loadedList: list, lastSearch: text } });
    });
  if (wait) box.setTimer("search", () => void run(), searchDelayMs);
  else void run();
}

// The search dialog hands over its results. When they are only its first
// pages (`complete` false), the list shows them at once and asks for the
// whole list behind them; rows changed or removed here meanwhile stay so.
export function openSearchResults(box: Mailbox, query: string, threads: ThreadSummary[], selectId?: string, complete = true): void {
  box.clearTimer("search");
  const seq = ++box.seq.search;
  const index = selectId === undefined ? -1 : threads.findIndex((t) => t.id === selectId);
  commitThreads(box, {
    list: { searchText: query, lastSearch: query, keptReadIds: noIds, loadedList: threads },
    selection: {
      checked: noneChecked,
      selected: index,
      anchor: index >= 0 ? { index, id: threads[index]!.id } : noSelectionAnchor,
    },
  });
  if (complete) return;
  box.answer(searchThreads(query), (whole) => {
    const now = box.list.getState().loadedList;
    if (seq !== box.seq.search || now === null) return;
    commitThreads(box, { list: { loadedList: withRest(threads, now, whole) } });
  });
}

// The whole list of results in its order, taking the rows the list holds now
// for those it was handed (they may have changed since), leaving out the ones
// it dropped, and keeping at the end any it holds that the whole list lacks.
export function withRest(handed: readonly ThreadSummary[], now: readonly ThreadSummary[], whole: readonly ThreadSummary[]): ThreadSummary[] {
  const wasHanded = new Set(handed.map((t) => t.id));
  const held = new Map(now.map((t) => [t.id, t]));
  const out: ThreadSummary[] = [];
  const placed = new Set<string>();
  for (const t of whole) {
    if (wasHanded.has(t.id) && !held.has(t.id)) continue;
    out.push(held.get(t.id) ?? t);
    placed.add(t.id);
  }
  for (const t of now) if (!placed.has(t.id)) out.push(t);
  return out;
}

// Whether the server search row stands under the list: a loaded list of
// results for what the box says, not a half-typed operator.
export function serverRowShown(list: { loadedList: readonly ThreadSummary[] | null; searchText: string; lastSearch: string }): boolean {
  const trimmed = list.searchText.trim();
  return list.loadedList !== null && trimmed !== "" && list.searchText === list.lastSearch && !trimmed.endsWith(":");
}

// Enter in the search box asks the server row to run again when the results
// for what the box says are empty.
export function serverRowOnEnter(list: { loadedList: readonly ThreadSummary[] | null; searchText: string; lastSearch: string; shown: readonly ThreadSummary[] }): boolean {
  return list.searchText.trim() !== "" && list.searchText === list.lastSearch && list.shown.length === 0;
}

// Threads the server search found join the results, each once; returns how
// many were added.
export function appendServerThreads(box: Mailbox, threads: readonly ThreadSummary[]): number {
  const loaded = box.list.getState().loadedList;
  if (loaded === null) return 0;
  const have = new Set(loaded.map((t) => t.id));
  const fresh: ThreadSummary[] = [];
  for (const t of threads) {
    if (have.has(t.id)) continue;
    have.add(t.id);
    fresh.push(t);
  }
  if (fresh.length > 0) commitThreads(box, { list: { loadedList: [...loaded, ...fresh] } });
  return fresh.length;
}
