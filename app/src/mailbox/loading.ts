// Loading the view's list: the inbox list and its cache, folders (stored
// copy and live answer), smart folders, Starred and Snoozed, view changes and
// paging further back. Each loader sends, then commits its answer unless a
// later view or load has taken over.
import { errorText } from "../core/shell";
import { listFolder, listInbox, listSnoozed, listStarred, loadOlderThreads, searchThreads, type ThreadSummary } from "./api";
import { commitThreads } from "./commitThreads";
import { loadFolderCounts } from "./countsLoading";
import { attachmentsOnly } from "./filters";
import { folderPageRows, hasSearch, noIds } from "./model/listState";
import type { Mailbox } from "./model/Mailbox";
import { noneChecked, noSelectionAnchor } from "./selection";
import { isFolderView, isInboxLike, sameView, type View } from "./views";

const showsInbox = (box: Mailbox) => {
  const s = box.list.getState();
  return isInboxLike(s.view) && !hasSearch(s);
};

// Whether the list shows its view's own list: while it shows a search, a
// view's list that arrives late (the search was handed over before it came)
// must not replace the results.
const showsOwnList = (box: Mailbox) => !hasSearch(box.list.getState());

// An inbox list: into the view when it shows the inbox, and into the cache.
export function takeInboxList(box: Mailbox, list: ThreadSummary[]): void {
  if (showsInbox(box)) commitThreads(box, { list: { loadedList: list, inboxCache: list } });
  else commitThreads(box, { list: { inboxCache: list } });
}

export function loadInbox(box: Mailbox): Promise<ThreadSummary[]> {
  const request = listInbox(box.list.getState().listLimit, attachmentsOnly());
  box.answer(request, (list) => takeInboxList(box, list));
  return request;
}

// Only the cache, whatever the view shows.
function refreshInboxCache(box: Mailbox): Promise<void> {
  const request = listInbox(box.list.getState().listLimit, attachmentsOnly());
  return box.answer(request, (list) => commitThreads(box, { list: { inboxCache: list } }));
}

// A fresh inbox list for whichever place shows it.
export function refreshInbox(box: Mailbox): Promise<void> {
  if (showsInbox(box)) return box.answer(loadInbox(box), () => {});
  return refreshInboxCache(box);
}

export function afterAttachmentsChange(box: Mailbox): void {
  if (showsInbox(box)) loadInbox(box).catch(() => {});
  else void refreshInboxCache(box);
}

// The account of a folder view's requests.
export function viewAccount(box: Mailbox, view: View): number | undefined {
  if (view.kind === "system") return view.accountId;
  if (view.kind === "label") return box.places.getState().folders.find((f) => f.id === view.id)?.accountId;
  return undefined;
}

// The stored copy and the live answer go out together; the stored copy shows
// only until the live one comes, and only when it holds something.
function loadFolder(box: Mailbox, view: Extract<View, { kind: "label" | "system" }>): Promise<void> {
  const seq = ++box.seq.folder;
  let localCopyShown = false;
  let liveAnswered = false;
  if (box.notices.getState().error !== null) box.notices.showError(null);
  const params = { labelId: view.id, accountId: viewAccount(box, view), rows: box.list.getState().folderRows };
  box.answer(listFolder({ ...params, localOnly: true }), (list) => {
    if (list.length > 0 && !liveAnswered && seq === box.seq.folder && showsOwnList(box)) {
      localCopyShown = true;
      commitThreads(box, { list: { loadedList: list } });
    }
  });
  return box.answer(
    listFolder(params),
    (list) => {
      liveAnswered = true;
      if (seq === box.seq.folder && showsOwnList(box)) commitThreads(box, { list: { loadedList: list } });
    },
    (err) => {
      liveAnswered = true;
      if (seq !== box.seq.folder) return;
      box.notices.showError(errorText(err));
      if (!localCopyShown && showsOwnList(box)) commitThreads(box, { list: { loadedList: [] } });
    },
  );
}

// A list of its own (smart folder, Starred): applied while its view is still
// shown; a failure shows its text and, while the view is shown, an empty list.
function loadOwnList(box: Mailbox, request: Promise<ThreadSummary[]>, still: () => boolean): Promise<void> {
  return box.answer(
    request,
    (list) => {
      if (still() && showsOwnList(box)) commitThreads(box, { list: { loadedList: list } });
    },
    (err) => {
      box.notices.showError(errorText(err));
      if (still() && showsOwnList(box)) commitThreads(box, { list: { loadedList: [] } });
    },
  );
}

// The snoozed threads: always the rail's count, the list only in Snoozed.
export function loadSnoozed(box: Mailbox): Promise<void> {
  return box.answer(listSnoozed(), (list) => {
    box.counts.setSnoozedCount(list.length);
    if (box.list.getState().view.kind === "snoozed" && showsOwnList(box)) commitThreads(box, { list: { loadedList: list } });
  });
}

// Settles once the view's list has come (or failed).
function startLoader(box: Mailbox, view: View): Promise<void> {
  switch (view.kind) {
    case "label":
    case "system":
      return loadFolder(box, view);
    case "smart":
      if (box.notices.getState().error !== null) box.notices.showError(null);
      return loadOwnList(box, searchThreads(view.query), () => sameView(box.list.getState().view, view));
    case "starred":
      return loadOwnList(box, listStarred(), () => box.list.getState().view.kind === "starred");
    case "snoozed":
      return loadSnoozed(box);
    default:
      return loadInbox(box).then(
        () => {},
        () => {},
      );
  }
}

// The current view's list again (also the recovery after a failed action);
// settles once it has come or failed.
export function reloadView(box: Mailbox): Promise<void> {
  const { view } = box.list.getState();
  if (isInboxLike(view)) {
    return box.answer(loadInbox(box), () => {}, (err) => box.notices.showError(errorText(err)));
  }
  return startLoader(box, view);
}

export function changeView(box: Mailbox, view: View): void {
  box.viewChanging();
  const leaving = box.list.getState().view;
  if (isFolderView(leaving)) void loadFolderCounts(box);
  box.seq.view++;
  box.seq.folder++;
  box.seq.search++;
  box.clearTimer("search");
  const inboxLike = isInboxLike(view);
  const { inboxCache } = box.list.getState();
  commitThreads(box, {
    list: {
      view,
      folderRows: folderPageRows,
      pagingState: "idle",
      searchText: "",
      keptReadIds: noIds,
      loadedList: inboxLike ? inboxCache : null,
    },
    selection: { selected: -1, anchor: noSelectionAnchor, checked: noneChecked, pendingId: null },
  });
  if (!inboxLike || inboxCache === null) void startLoader(box, view);
}

// The all-accounts Sent view, selecting the thread once its list holds it.
export function showInSent(box: Mailbox, threadId: string): void {
  changeView(box, { kind: "system", id: "SENT", name: "Sent" });
  commitThreads(box, { selection: { pendingId: threadId } });
}

// "Load older mail".
export async function loadOlder(box: Mailbox): Promise<void> {
  const { view } = box.list.getState();
  const viewSeq = box.seq.view;
  const life = box.currentLife();
  const still = () => box.alive(life) && viewSeq === box.seq.view;
  const paging = (pagingState: "idle" | "done") => commitThreads(box, { list: { pagingState } });
  commitThreads(box, { list: { pagingState: "loading" } });
  try {
    if (isFolderView(view)) {
      const accountId = viewAccount(box, view);
      const { added } = await loadOlderThreads({ labelId: view.id, accountId });
      if (!still()) return;
      if (added === 0) return paging("done");
      const rows = box.list.getState().folderRows + added;
      commitThreads(box, { list: { folderRows: rows } });
      const list = await listFolder({ labelId: view.id, accountId, rows, localOnly: true });
      if (still()) commitThreads(box, { list: { loadedList: list, pagingState: "idle" } });
    } else {
      const { added } = await loadOlderThreads({});
      if (!box.alive(life)) return;
      // The sidecar has made the older threads available whatever the view
      // is now: the limit rises, so the next inbox list holds them.
      if (added > 0) commitThreads(box, { list: { listLimit: box.list.getState().listLimit + added } });
      if (!still()) {
        if (added > 0) await refreshInbox(box);
        return;
      }
      if (added === 0) return paging("done");
      const list = await listInbox(box.list.getState().listLimit, attachmentsOnly());
      if (!still()) return;
      takeInboxList(box, list);
      paging("idle");
    }
  } catch (err) {
    if (!box.alive(life)) return;
    box.notices.showError(errorText(err));
    if (still()) paging("idle");
  }
}
