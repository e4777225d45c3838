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

// The search dialog hands over its results.
export function openSearchResults(box: Mailbox, query: string, threads: ThreadSummary[], selectId?: string): void {
  box.clearTimer("search");
  box.seq.search++;
  const index = selectId === undefined ? -1 : threads.findIndex((t) => t.id === selectId);
  commitThreads(box, {
    list: { searchText: query, lastSearch: query, keptReadIds: noIds, loadedList: threads },
    selection: {
      checked: noneChecked,
      selected: index,
      anchor: index >= 0 ? { index, id: threads[index]!.id } : noSelectionAnchor,
    },
  });
}
