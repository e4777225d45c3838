// The mailbox screen's model: the current view and its list, loading and
// paging, search text, the selection and the checked threads, the folder
// counts and the screen's lists of folders, categories, tags and accounts.
// Plain code, so the screen, its keys and the tests drive one object; React
// reads it through `useMailbox`.
import { useEffect, useState, useSyncExternalStore } from "react";
import { accountFilterStore, unreadOnlyStore, viewsUnreadOnlyStore } from "../core/preferences";
import { errorText } from "../core/shell";
import {
  aiFeaturesOff,
  listCategories,
  listFolders,
  listFolderUnread,
  listFolder,
  listInbox,
  listSmartFolders,
  listSnoozed,
  listStarred,
  listTags,
  loadOlderThreads,
  markThreadRead,
  readAccounts,
  readAiStatus,
  searchThreads,
  type AccountInfo,
  type AiSwitches,
  type Category,
  type Folder,
  type SmartFolder,
  type Tag,
  type ThreadSummary,
} from "./api";
import {
  attachmentsOnly,
  currentFilterFlags,
  subscribeAttachmentsOnly,
  keepsInUnreadList,
  shownThreads,
  unreadOnlyInForce,
  type FilterFlags,
} from "./filters";
import { adjustedFolderCounts, folderCountsFrom, type CountChange, type FolderCounts } from "./folderCounts";
import {
  checkAll,
  keepShownChecked,
  noneChecked,
  noSelectionAnchor,
  reanchorSelection,
  setRangeChecked,
  toggleChecked,
  type CheckedThreads,
  type SelectionAnchor,
} from "./selection";
import { MailboxSync } from "./sync";
import { setUnreadCount, unreadInInbox } from "./unreadBadge";
import { inboxView, isDraftsView, isFolderView, isInboxLike, sameView, type View } from "./views";

export type PagingState = "idle" | "loading" | "done";

// A short confirmation at the bottom centre, with an optional action.
export interface Toast {
  text: string;
  action?: { label: string; run: () => void };
  ms?: number;
}

export const firstListLimit = 200;
export const folderPageRows = 100;
export const searchDelayMs = 150;
export const errorBannerMs = 15_000;
export const plainToastMs = 2_500;
export const toastMs = 5_000;
export const translatedEvent = "quillpost:translated";
export const folderCountsDelayMs = 2_500;

export interface MailboxState {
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
  selected: number;
  anchor: SelectionAnchor;
  keptReadIds: ReadonlySet<string>;
  checked: CheckedThreads;
  // Threads waiting in an undo window; the list leaves them out.
  hiddenThreadIds: ReadonlySet<string>;
  folders: readonly Folder[];
  categories: readonly Category[];
  smartFolders: readonly SmartFolder[];
  tags: readonly Tag[];
  accounts: readonly AccountInfo[];
  snoozedCount: number | null;
  ai: AiSwitches;
  folderCounts: FolderCounts;
  fetching: boolean;
  checking: boolean;
  error: string | null;
  // The one toast shown, or null; a new one replaces it.
  toast: Toast | null;
  flags: FilterFlags;
  // Derived on every change: the threads the list shows.
  shown: readonly ThreadSummary[];
}

export interface MailboxOptions {
  canModify: boolean;
  canSend: boolean;
}

const noIds: ReadonlySet<string> = new Set();

function initialState(): MailboxState {
  return {
    view: inboxView,
    loadedList: null,
    inboxCache: null,
    listLimit: firstListLimit,
    folderRows: folderPageRows,
    pagingState: "idle",
    searchText: "",
    lastSearch: "",
    selected: -1,
    anchor: noSelectionAnchor,
    keptReadIds: noIds,
    checked: noneChecked,
    hiddenThreadIds: noIds,
    folders: [],
    categories: [],
    smartFolders: [],
    tags: [],
    accounts: [],
    snoozedCount: null,
    ai: aiFeaturesOff,
    folderCounts: {},
    fetching: false,
    checking: false,
    error: null,
    toast: null,
    flags: currentFilterFlags(),
    shown: [],
  };
}

const hasSearch = (s: { searchText: string }) => s.searchText.trim() !== "";

// Where a thread is in a list (looked for at `hint` first); -1 when it is not there.
function threadIndex(list: readonly ThreadSummary[] | null, id: string, hint = -1): number {
  if (!list) return -1;
  return list[hint]?.id === id ? hint : list.findIndex((t) => t.id === id);
}

// Patch one thread of a list by id (looked for at `hint` first); the same
// list when it is not there.
function patchThread(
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

export class Mailbox {
  canModify: boolean;
  canSend: boolean;
  readonly sync: MailboxSync;
  private state: MailboxState = initialState();
  private readonly listeners = new Set<() => void>();
  private readonly viewChangeListeners = new Set<() => void>();
  private readonly draftListeners = new Set<(threadId: string) => void>();
  // Raised at every start and stop: answers from an earlier life are dropped.
  private life = 0;
  private folderSeq = 0;
  private searchSeq = 0;
  private viewSeq = 0;
  private openId: string | null = null;
  private localCopyShown = false;
  private pendingSentId: string | null = null;
  private searchTimer: ReturnType<typeof setTimeout> | undefined;
  private errorTimer: ReturnType<typeof setTimeout> | undefined;
  private toastTimer: ReturnType<typeof setTimeout> | undefined;
  private countsTimer: ReturnType<typeof setTimeout> | undefined;
  private stops: (() => void)[] = [];
  private lastUnreadCount: number | null = null;
  private aiKnown = false;

  constructor(options: MailboxOptions) {
    this.canModify = options.canModify;
    this.canSend = options.canSend;
    this.sync = new MailboxSync(this);
  }

  // ---------------------------------------------------------------- store

  getState = (): MailboxState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  // Called first in every view change: settings close, the composer steps aside.
  onViewChange(listener: () => void): () => void {
    this.viewChangeListeners.add(listener);
    return () => {
      this.viewChangeListeners.delete(listener);
    };
  }

  // A row selected in the Drafts view opens its draft in a composer instead
  // of the reader; the selection is cleared at once.
  onOpenDraft(listener: (threadId: string) => void): () => void {
    this.draftListeners.add(listener);
    return () => {
      this.draftListeners.delete(listener);
    };
  }

  // Runs `then` with the answer unless the screen has gone meanwhile.
  private answer<T>(request: Promise<T>, then: (value: T) => void, failed?: (err: unknown) => void): Promise<void> {
    const life = this.life;
    return request.then(
      (value) => {
        if (life === this.life) then(value);
      },
      (err: unknown) => {
        if (life === this.life) failed?.(err);
      },
    );
  }

  // Applies a change, then everything that follows from it: the shown list,
  // the selection kept on its thread, opening a newly selected thread, the
  // checked set, the inbox cache and the count handed to the shell.
  commit(patch: Partial<MailboxState>): void {
    const before = this.state;
    let next = this.derive({ ...before, ...patch }, before);
    let draft: string | null = null;
    if (isDraftsView(next.view) && next.selected >= 0) {
      draft = next.shown[next.selected]?.id ?? null;
      next.selected = -1;
      next.anchor = noSelectionAnchor;
    }
    for (let round = 0; round < 3; round++) {
      const open = next.selected >= 0 ? (next.shown[next.selected]?.id ?? null) : null;
      if (open === this.openId) break;
      this.openId = open;
      const opened = this.openThread({ ...next }, open);
      next = this.derive(opened.next, next, opened.shownFollows);
    }
    if (next.selected === -1 && next.keptReadIds.size > 0) next = this.derive({ ...next, keptReadIds: noIds }, next);
    this.state = next;
    if (next.inboxCache !== before.inboxCache && next.inboxCache) {
      const count = unreadInInbox(next.inboxCache);
      if (count !== this.lastUnreadCount) {
        this.lastUnreadCount = count;
        setUnreadCount(count);
      }
    }
    for (const listener of [...this.listeners]) listener();
    if (draft !== null) for (const listener of [...this.draftListeners]) listener(draft);
  }

  // Fills in what follows from `next` (a fresh object, changed in place)
  // compared with `prev`. `shownFollows`: `next.shown` already matches its list.
  private derive(next: MailboxState, prev: MailboxState, shownFollows = false): MailboxState {
    const listChanged =
      next.loadedList !== prev.loadedList ||
      next.hiddenThreadIds !== prev.hiddenThreadIds ||
      next.view !== prev.view ||
      next.searchText !== prev.searchText ||
      next.keptReadIds !== prev.keptReadIds ||
      next.flags !== prev.flags ||
      next.accounts !== prev.accounts;
    if (listChanged && !shownFollows) {
      next.shown = next.loadedList
        ? shownThreads({
            loadedList: next.loadedList,
            hiddenThreadIds: next.hiddenThreadIds,
            view: next.view,
            searchText: next.searchText,
            keptReadIds: next.keptReadIds,
            flags: next.flags,
            accounts: next.accounts,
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
    if (this.pendingSentId !== null && next.loadedList) {
      const i = next.shown.findIndex((t) => t.id === this.pendingSentId);
      if (i >= 0) {
        this.pendingSentId = null;
        next.selected = i;
        next.anchor = { index: i, id: next.shown[i]!.id };
      }
    }
    return next;
  }

  // A thread became the open one: it is shown read (and marked read), and an
  // unread-only list keeps exactly this thread while it is open. The anchor
  // already names it, so the selection follows it if rows above drop out.
  // Only this thread's unread flag and the kept thread can change what the
  // filters keep, so the shown list is patched there rather than filtered
  // afresh over the whole list; `shownFollows` tells `derive` so.
  private openThread(next: MailboxState, id: string | null): { next: MailboxState; shownFollows: boolean } {
    if (id === null) return { next, shownFollows: false };
    const at = next.selected;
    const thread = next.shown[at]!;
    const listBefore = next.loadedList;
    let shown = next.shown;
    let ownShown = false;
    let follows = true;
    if (thread.unread === 1) {
      if (this.canModify) {
        next.folderCounts = adjustedFolderCounts(next.folderCounts, next.view, [thread], "read", 1);
        this.answer(markThreadRead(id), () => this.refreshFolderCounts());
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
    return { next, shownFollows: follows };
  }

  // ---------------------------------------------------------------- life

  // At mount: the lists of the screen, and the first inbox list.
  start(): void {
    this.life++;
    this.state = initialState();
    this.openId = null;
    this.lastUnreadCount = null;
    this.aiKnown = false;
    const onFlags = () => this.commit({ flags: currentFilterFlags() });
    let attachments = attachmentsOnly();
    const onAttachments = () => {
      onFlags();
      if (attachments !== attachmentsOnly()) {
        attachments = attachmentsOnly();
        this.afterAttachmentsChange();
      }
    };
    // The reader translated the open thread: its preview follows.
    const onTranslated = (event: Event) => {
      const detail = (event as CustomEvent<{ from: string; text: string }>).detail;
      const id = this.openId;
      if (!id || !detail) return;
      const translation = { from: detail.from, text: detail.text };
      this.updateThreads((list) => patchThread(list, id, { translation }, this.state.selected) ?? list);
    };
    window.addEventListener(translatedEvent, onTranslated);
    this.stops = [
      () => window.removeEventListener(translatedEvent, onTranslated),
      unreadOnlyStore.subscribe(onFlags),
      viewsUnreadOnlyStore.subscribe(onFlags),
      accountFilterStore.subscribe(onFlags),
      subscribeAttachmentsOnly(onAttachments),
    ];
    this.answer(readAiStatus(), (status) => this.takeAiSwitches(status.enabled));
    this.answer(listFolders(), (folders) => this.commit({ folders }));
    // Asked for ahead of the inbox list, so that its answer does not land
    // between the list's reply and the rows' first frame.
    void this.loadFolderCounts();
    this.answer(listCategories(), (categories) => this.commit({ categories }));
    this.answer(listSmartFolders(), (smartFolders) => this.commit({ smartFolders }));
    this.answer(listTags(), (tags) => this.commit({ tags }));
    void this.loadSnoozed();
    this.reloadAccounts();
    const first = this.loadInbox();
    this.answer(
      first,
      (list) => {
        if (list.length === 0) void this.sync.fullSync();
      },
      (err) => this.showError(errorText(err)),
    );
    this.sync.start();
    // The shell hears the count once at mount, even before the first list.
    this.lastUnreadCount = 0;
    setUnreadCount(0);
  }

  stop(): void {
    this.life++;
    this.sync.stop();
    for (const stop of this.stops) stop();
    this.stops = [];
    clearTimeout(this.searchTimer);
    clearTimeout(this.errorTimer);
    clearTimeout(this.toastTimer);
    clearTimeout(this.countsTimer);
  }

  reloadAccounts(): void {
    this.answer(readAccounts(), (status) => this.commit({ accounts: status.accounts ?? [] }));
  }

  takeAiSwitches(enabled: Partial<AiSwitches> | undefined): void {
    const ai = { ...aiFeaturesOff, ...enabled };
    const wasSorting = this.state.ai.sort;
    const known = this.aiKnown;
    this.aiKnown = true;
    this.commit({ ai });
    if (known && wasSorting !== ai.sort) {
      if (!ai.sort && this.state.view.kind === "category") this.changeView(inboxView);
      void this.loadInbox().then(() => this.reloadView());
    }
  }

  // ---------------------------------------------------------------- errors

  showError(text: string | null): void {
    clearTimeout(this.errorTimer);
    this.commit({ error: text });
    if (text !== null) this.errorTimer = setTimeout(() => this.commit({ error: null }), errorBannerMs);
  }

  // A text alone stays 2500 ms; a record its `ms`, else 5000 ms.
  showToast(toast: string | Toast): void {
    clearTimeout(this.toastTimer);
    const shown: Toast = typeof toast === "string" ? { text: toast } : toast;
    this.commit({ toast: shown });
    const ms = typeof toast === "string" ? plainToastMs : (toast.ms ?? toastMs);
    this.toastTimer = setTimeout(() => {
      if (this.state.toast === shown) this.commit({ toast: null });
    }, ms);
  }

  hideToast(): void {
    clearTimeout(this.toastTimer);
    if (this.state.toast !== null) this.commit({ toast: null });
  }

  // ---------------------------------------------------------------- lists

  // The inbox list into the view when it shows the inbox, and into the cache.
  loadInbox(): Promise<ThreadSummary[]> {
    const { listLimit } = this.state;
    const request = listInbox(listLimit, attachmentsOnly());
    this.answer(request, (list) => this.applyInboxList(list));
    return request;
  }

  applyInboxList(list: ThreadSummary[]): void {
    const s = this.state;
    if (isInboxLike(s.view) && !hasSearch(s)) this.commit({ loadedList: list, inboxCache: list });
    else this.commit({ inboxCache: list });
  }

  refreshInbox(): Promise<void> {
    const s = this.state;
    if (isInboxLike(s.view) && !hasSearch(s)) return this.answer(this.loadInbox(), () => {});
    return this.answer(listInbox(s.listLimit, attachmentsOnly()), (list) => this.commit({ inboxCache: list }));
  }

  private afterAttachmentsChange(): void {
    const s = this.state;
    if (isInboxLike(s.view) && !hasSearch(s)) this.loadInbox().catch(() => {});
    else this.answer(listInbox(s.listLimit, attachmentsOnly()), (list) => this.commit({ inboxCache: list }));
  }

  // The account of a folder view's requests.
  folderAccount(view: View): number | undefined {
    if (view.kind === "system") return view.accountId;
    if (view.kind === "label") return this.state.folders.find((f) => f.id === view.id)?.accountId;
    return undefined;
  }

  private loadFolder(view: Extract<View, { kind: "label" | "system" }>): void {
    const seq = ++this.folderSeq;
    this.localCopyShown = false;
    if (this.state.error !== null) this.showError(null);
    const params = { labelId: view.id, accountId: this.folderAccount(view), rows: this.state.folderRows };
    let liveAnswered = false;
    this.answer(
      listFolder({ ...params, localOnly: true }),
      (list) => {
        if (list.length > 0 && !liveAnswered && seq === this.folderSeq) {
          this.localCopyShown = true;
          this.commit({ loadedList: list });
        }
      },
    );
    this.answer(
      listFolder(params),
      (list) => {
        liveAnswered = true;
        if (seq === this.folderSeq) this.commit({ loadedList: list });
      },
      (err) => {
        liveAnswered = true;
        if (seq !== this.folderSeq) return;
        this.showError(errorText(err));
        if (!this.localCopyShown) this.commit({ loadedList: [] });
      },
    );
  }

  private loadSmart(view: Extract<View, { kind: "smart" }>): void {
    if (this.state.error !== null) this.showError(null);
    const still = () => sameView(this.state.view, view);
    this.answer(
      searchThreads(view.query),
      (list) => {
        if (still()) this.commit({ loadedList: list });
      },
      (err) => {
        this.showError(errorText(err));
        if (still()) this.commit({ loadedList: [] });
      },
    );
  }

  private loadStarred(): void {
    const still = () => this.state.view.kind === "starred";
    this.answer(
      listStarred(),
      (list) => {
        if (still()) this.commit({ loadedList: list });
      },
      (err) => {
        this.showError(errorText(err));
        if (still()) this.commit({ loadedList: [] });
      },
    );
  }

  // The snoozed threads: always the sidebar's count, the list only in Snoozed.
  loadSnoozed(): Promise<void> {
    return this.answer(listSnoozed(), (list) => {
      if (this.state.view.kind === "snoozed") this.commit({ snoozedCount: list.length, loadedList: list });
      else this.commit({ snoozedCount: list.length });
    });
  }

  private startLoader(view: View): void {
    switch (view.kind) {
      case "label":
      case "system":
        this.loadFolder(view);
        break;
      case "smart":
        this.loadSmart(view);
        break;
      case "starred":
        this.loadStarred();
        break;
      case "snoozed":
        void this.loadSnoozed();
        break;
      default:
        this.loadInbox().catch(() => {});
    }
  }

  reloadView(): void {
    const { view } = this.state;
    if (isInboxLike(view)) {
      this.answer(this.loadInbox(), () => {}, (err) => this.showError(errorText(err)));
    } else {
      this.startLoader(view);
    }
  }

  changeView(view: View): void {
    for (const listener of [...this.viewChangeListeners]) listener();
    const leaving = this.state.view;
    if (isFolderView(leaving)) void this.loadFolderCounts();
    this.viewSeq++;
    this.folderSeq++;
    this.searchSeq++;
    clearTimeout(this.searchTimer);
    this.pendingSentId = null;
    const inboxLike = isInboxLike(view);
    this.commit({
      view,
      folderRows: folderPageRows,
      pagingState: "idle",
      selected: -1,
      anchor: noSelectionAnchor,
      checked: noneChecked,
      searchText: "",
      keptReadIds: noIds,
      loadedList: inboxLike ? this.state.inboxCache : null,
    });
    if (!inboxLike || this.state.inboxCache === null) this.startLoader(view);
  }

  // The search box: at once, or 150 ms after the last keystroke when asked to wait.
  runSearch(text: string, wait = false): void {
    clearTimeout(this.searchTimer);
    const seq = ++this.searchSeq;
    if (text.trim() === "") {
      // Straight to the view: a list of results must never pass for the inbox.
      this.changeView(this.state.view);
      return;
    }
    this.commit({ searchText: text, selected: -1, checked: noneChecked, keptReadIds: noIds });
    const run = () =>
      this.answer(searchThreads(text), (list) => {
        if (seq === this.searchSeq) this.commit({ loadedList: list, lastSearch: text });
      });
    if (wait) this.searchTimer = setTimeout(run, searchDelayMs);
    else void run();
  }

  // The search dialog hands over its results.
  openSearchResults(query: string, threads: ThreadSummary[], selectId?: string): void {
    clearTimeout(this.searchTimer);
    this.searchSeq++;
    const index = selectId === undefined ? -1 : threads.findIndex((t) => t.id === selectId);
    this.commit({
      checked: noneChecked,
      searchText: query,
      lastSearch: query,
      keptReadIds: noIds,
      loadedList: threads,
      selected: index,
      anchor: index >= 0 ? { index, id: threads[index]!.id } : noSelectionAnchor,
    });
  }

  showInSent(threadId: string): void {
    this.changeView({ kind: "system", id: "SENT", name: "Sent" });
    this.pendingSentId = threadId;
  }

  // "Load older mail".
  async loadOlder(): Promise<void> {
    const { view } = this.state;
    const viewSeq = this.viewSeq;
    const still = () => viewSeq === this.viewSeq;
    this.commit({ pagingState: "loading" });
    try {
      if (isFolderView(view)) {
        const accountId = this.folderAccount(view);
        const { added } = await loadOlderThreads({ labelId: view.id, accountId });
        if (!still()) return;
        if (added === 0) {
          this.commit({ pagingState: "done" });
          return;
        }
        const rows = this.state.folderRows + added;
        this.commit({ folderRows: rows });
        const list = await listFolder({ labelId: view.id, accountId, rows, localOnly: true });
        if (still()) this.commit({ loadedList: list, pagingState: "idle" });
      } else {
        const { added } = await loadOlderThreads({});
        if (!still()) return;
        if (added === 0) {
          this.commit({ pagingState: "done" });
          return;
        }
        this.commit({ listLimit: this.state.listLimit + added });
        const list = await listInbox(this.state.listLimit, attachmentsOnly());
        if (!still()) return;
        this.applyInboxList(list);
        this.commit({ pagingState: "idle" });
      }
    } catch (err) {
      this.showError(errorText(err));
      if (still()) this.commit({ pagingState: "idle" });
    }
  }

  // ---------------------------------------------------------------- selection

  // Selects the row at `index` of the shown list (-1 for none).
  select(index: number): void {
    const { shown } = this.state;
    const i = index >= 0 && index < shown.length ? index : -1;
    this.commit({ selected: i, anchor: { index: i, id: i >= 0 ? shown[i]!.id : null } });
  }

  // The "next" and "prev" keys.
  moveSelection(step: 1 | -1): void {
    const { shown, selected } = this.state;
    if (shown.length === 0) return;
    const next = step === 1 ? (selected < 0 ? 0 : Math.min(shown.length - 1, selected + 1)) : Math.max(0, selected - 1);
    if (next !== selected) this.select(next);
  }

  openThreadId(): string | null {
    return this.openId;
  }

  // ---------------------------------------------------------------- checked threads

  toggleCheck(index: number, range: boolean): void {
    const s = this.state;
    this.commit({ checked: toggleChecked(s.checked, s.shown, index, range, s.selected) });
  }

  checkAllShown(): void {
    this.commit({ checked: checkAll(this.state.shown) });
  }

  setRowsChecked(from: number, to: number, on: boolean): void {
    const s = this.state;
    this.commit({ checked: { ids: setRangeChecked(s.checked.ids, s.shown, from, to, on), rangeAnchor: s.checked.rangeAnchor } });
  }

  clearChecked(): void {
    this.commit({ checked: noneChecked });
  }

  // ---------------------------------------------------------------- changes to the loaded list

  // Replaces the loaded list (and the inbox cache where it holds the same threads) by `change`.
  updateThreads(change: (list: readonly ThreadSummary[]) => readonly ThreadSummary[]): void {
    const s = this.state;
    const patch: Partial<MailboxState> = {};
    if (s.loadedList) patch.loadedList = change(s.loadedList);
    if (s.inboxCache && s.inboxCache !== s.loadedList) patch.inboxCache = change(s.inboxCache);
    this.commit(patch);
  }

  // ---------------------------------------------------------------- folder counts

  loadFolderCounts(): Promise<void> {
    return this.answer(listFolderUnread(), (list) => this.commit({ folderCounts: folderCountsFrom(list) }));
  }

  // `labels.unread` 2500 ms after the last call.
  refreshFolderCounts(): void {
    clearTimeout(this.countsTimer);
    const life = this.life;
    this.countsTimer = setTimeout(() => {
      if (life === this.life) void this.loadFolderCounts();
    }, folderCountsDelayMs);
  }

  adjustFolderCounts(threads: readonly ThreadSummary[], change: CountChange, sign: 1 | -1 = 1): void {
    const s = this.state;
    const folderCounts = adjustedFolderCounts(s.folderCounts, s.view, threads, change, sign);
    if (folderCounts !== s.folderCounts) this.commit({ folderCounts });
  }

  // ---------------------------------------------------------------- sync flags

  setSyncFlags(flags: { fetching?: boolean; checking?: boolean }): void {
    this.commit(flags);
  }
}

// The model for one mounted screen, started at mount and stopped at unmount.
export function useMailbox(options: MailboxOptions): [Mailbox, MailboxState] {
  const [box] = useState(() => new Mailbox(options));
  box.canModify = options.canModify;
  box.canSend = options.canSend;
  useEffect(() => {
    box.start();
    return () => box.stop();
  }, [box]);
  const state = useSyncExternalStore(box.subscribe, box.getState);
  return [box, state];
}
