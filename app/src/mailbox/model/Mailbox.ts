// One mounted mailbox screen's model: its stores, the life that drops answers
// arriving after the screen went, and the events the screen's parts hear.
// The stores hold state only. Sending is the action functions' job (loading,
// search, selecting, the thread actions, sync), which take this object.
import type { AccountInfo, FollowUpReminder, ResortEstimate, ResortEstimatePart } from "../api";
import { currentFilterFlags } from "../filters";
import { CountsStore, initialCounts } from "./countsStore";
import { initialList, type ListState } from "./listState";
import { Notices } from "./notices";
import { PlacesStore, initialPlaces } from "./placesStore";
import { initialSelection, type SelectionState } from "./selectionState";
import { Store, type ReadableStore } from "./store";
import { changeThreads, type ThreadsChange, type ThreadsChanged } from "./threadsChange";
import { UndoState } from "./undoState";

export interface SyncStatus {
  // A full fetch runs.
  fetching: boolean;
  // An incremental check runs.
  checking: boolean;
}

// The offer bar's state while it shows: the offer, the sorting, its result or failure.
export type ResortOfferState =
  | { phase: "offer"; view?: { id: string; name: string }; estimate: ResortEstimate }
  | { phase: "running"; view?: { id: string; name: string }; estimate: ResortEstimatePart }
  | { phase: "done"; view?: { id: string; name: string }; estimate: ResortEstimatePart; sorted: number; inView: number }
  | { phase: "failed"; view?: { id: string; name: string }; estimate: ResortEstimatePart; message: string };

export interface MailboxOptions {
  canModify: boolean;
  canSend: boolean;
}

export class Mailbox {
  canModify: boolean;
  canSend: boolean;
  // Lists and paging; changed only through `commitThreads`.
  readonly list: ReadableStore<ListState>;
  // The selected, open and checked threads; changed only through `commitThreads`.
  readonly selection: ReadableStore<SelectionState>;
  readonly counts = new CountsStore();
  readonly notices = new Notices();
  readonly places = new PlacesStore();
  readonly syncStatus = new Store<SyncStatus>({ fetching: false, checking: false });
  // Follow-ups whose time came without a reply, for the strip in Arrivals.
  readonly firedFollowUps = new Store<readonly FollowUpReminder[]>([]);
  // The AI re-sort offer bar, or null.
  readonly resortOffer = new Store<ResortOfferState | null>(null);
  readonly undo = new UndoState();
  // Request numbers of the loaders: an answer applies only while its number is the latest.
  readonly seq = { folder: 0, search: 0, view: 0 };
  // The unread count the shell was told last.
  shellUnread: number | null = null;
  private readonly listStore = new Store<ListState>(initialList());
  private readonly selectionStore = new Store<SelectionState>(initialSelection());
  private readonly viewChangeListeners = new Set<() => void>();
  private readonly draftListeners = new Set<(threadId: string) => void>();
  private readonly timers = new Map<string, ReturnType<typeof setTimeout>>();
  private derivedAccounts: readonly AccountInfo[] = this.places.getState().accounts;
  // Raised at every start and stop: answers from an earlier life are dropped.
  private life = 0;

  constructor(options: MailboxOptions) {
    this.canModify = options.canModify;
    this.canSend = options.canSend;
    this.list = this.listStore;
    this.selection = this.selectionStore;
  }

  // A fresh screen: every store at its first state. `hidden`: threads a
  // removal sent by an earlier screen still keeps out of the lists.
  begin(hidden: ReadonlySet<string> = new Set()): void {
    this.life++;
    this.listStore.set({ ...initialList(), flags: currentFilterFlags(), hiddenThreadIds: hidden });
    this.selectionStore.set(initialSelection());
    this.counts.set(initialCounts());
    this.notices.reset();
    this.places.set(initialPlaces());
    this.derivedAccounts = this.places.getState().accounts;
    this.syncStatus.set({ fetching: false, checking: false });
    this.firedFollowUps.set([]);
    this.resortOffer.set(null);
    this.undo.reset();
    this.shellUnread = null;
  }

  // The screen went: pending answers and timers come to nothing.
  end(): void {
    this.life++;
    for (const timer of this.timers.values()) clearTimeout(timer);
    this.timers.clear();
    this.notices.reset();
    this.undo.reset();
  }

  // Whether `life` (taken when a request went out) is still this screen's.
  alive(life: number): boolean {
    return life === this.life;
  }

  currentLife(): number {
    return this.life;
  }

  // Runs `then` with the answer unless the screen has gone meanwhile.
  answer<T>(request: Promise<T>, then: (value: T) => void, failed?: (err: unknown) => void): Promise<void> {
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

  // One named timer of the screen: a new one replaces it; all end with the screen.
  setTimer(name: string, run: () => void, ms: number): void {
    this.clearTimer(name);
    this.timers.set(
      name,
      setTimeout(() => {
        this.timers.delete(name);
        run();
      }, ms),
    );
  }

  clearTimer(name: string): void {
    clearTimeout(this.timers.get(name));
    this.timers.delete(name);
  }

  // Changes the list and the selection together (and, with `accounts`, the
  // account list the filters read), with all that follows from it. Sends
  // nothing: callers go through `commitThreads`, which carries out what the
  // result asks of the sidecar and the shell.
  changeThreads(change: ThreadsChange, accounts?: readonly AccountInfo[]): ThreadsChanged {
    if (accounts) this.places.set({ ...this.places.getState(), accounts });
    const current = this.places.getState().accounts;
    const result = changeThreads(
      { list: this.listStore.getState(), selection: this.selectionStore.getState() },
      change,
      {
        canModify: this.canModify,
        accounts: current,
        accountsBefore: this.derivedAccounts,
        folderCounts: this.counts.getState().folderCounts,
      },
    );
    this.derivedAccounts = current;
    this.counts.setFolderCounts(result.folderCounts);
    this.listStore.set(result.list);
    this.selectionStore.set(result.selection);
    return result;
  }

  // Called first in every view change: settings close, the composer steps aside.
  onViewChange(listener: () => void): () => void {
    this.viewChangeListeners.add(listener);
    return () => {
      this.viewChangeListeners.delete(listener);
    };
  }

  viewChanging(): void {
    for (const listener of [...this.viewChangeListeners]) listener();
  }

  // A row selected in the Drafts view opens its draft in a composer instead
  // of the reader; the selection is cleared at once.
  onOpenDraft(listener: (threadId: string) => void): () => void {
    this.draftListeners.add(listener);
    return () => {
      this.draftListeners.delete(listener);
    };
  }

  draftOpened(threadId: string): void {
    for (const listener of [...this.draftListeners]) listener(threadId);
  }
}
