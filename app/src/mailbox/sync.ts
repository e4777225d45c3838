// Keeping the lists current: the full fetch, the incremental check (every
// 30 s, on window focus, after each `mail` notice, on request), never two at
// once, and the `mail` and `folder` notices.
import { checkPicks } from "../calendar/picks";
import { requestLookForNew } from "../calendar/lookForNew";
import { errorText } from "../core/shell";
import { sidecar, type FolderPush, type MailPush } from "../core/sidecar";
import { notifyNewMail } from "../settings/newMailNotice";
import {
  checkCalendarReplies,
  listFolder,
  listInbox,
  runFullSync,
  runIncrementalSync,
} from "./api";
import { triageNewMail } from "./actions/aiSorting";
import { commitThreads } from "./commitThreads";
import { loadFolderCounts, refreshFolderCounts } from "./countsLoading";
import { attachmentsOnly } from "./filters";
import { changeView, loadInbox, loadSnoozed, reloadView, takeInboxList } from "./loading";
import { hasSearch, noIds } from "./model/listState";
import type { Mailbox } from "./model/Mailbox";
import { inboxView, isInboxLike, sameView, type SystemFolderId } from "./views";

export const incrementalSyncIntervalMs = 30_000;

const folderOfKind: Readonly<Record<FolderPush["kind"], SystemFolderId>> = {
  spam: "SPAM",
  sent: "SENT",
  drafts: "DRAFT",
  trash: "TRASH",
};

const sendRequest = (method: string) => sidecar.call(method);

export class MailboxSync {
  // One flag for both kinds: while set, no other synchronisation starts.
  private syncing = false;
  private version: { value: unknown } | null = null;
  private stops: (() => void)[] = [];
  private life = 0;

  constructor(private readonly box: Mailbox) {}

  get running(): boolean {
    return this.syncing;
  }

  start(): void {
    this.life++;
    this.syncing = false;
    this.version = null;
    const check = () => void this.incrementalSync(false);
    const interval = setInterval(check, incrementalSyncIntervalMs);
    window.addEventListener("focus", check);
    this.stops = [
      () => clearInterval(interval),
      () => window.removeEventListener("focus", check),
      sidecar.onMail((push) => this.onMail(push)),
      sidecar.onFolder((push) => this.onFolder(push)),
    ];
  }

  stop(): void {
    this.life++;
    for (const stop of this.stops) stop();
    this.stops = [];
  }

  // New mail is sorted into the views when AI sorting is on.
  private async afterFetch(): Promise<void> {
    triageNewMail(this.box);
  }

  async fullSync(): Promise<void> {
    checkPicks(sendRequest, true);
    requestLookForNew();
    if (this.syncing) return;
    const life = this.life;
    this.syncing = true;
    this.box.syncStatus.patch({ fetching: true });
    this.box.notices.showError(null);
    try {
      await runFullSync();
      if (life !== this.life) return;
      // The inbox is reached like any view change, so the list on screen is
      // never a folder's while the inbox cache follows it.
      if (!sameView(this.box.list.getState().view, inboxView)) changeView(this.box, inboxView);
      else commitThreads(this.box, { list: { keptReadIds: noIds } });
      await loadInbox(this.box);
      if (life !== this.life) return;
      void loadFolderCounts(this.box);
      await this.afterFetch();
    } catch (err) {
      if (life === this.life) this.box.notices.showError(errorText(err));
    } finally {
      if (life === this.life) {
        this.syncing = false;
        this.box.syncStatus.patch({ fetching: false });
      }
    }
  }

  async incrementalSync(userAsked: boolean): Promise<void> {
    if (this.syncing) return;
    const life = this.life;
    this.syncing = true;
    this.box.syncStatus.patch({ checking: true });
    try {
      const delta = await runIncrementalSync();
      if (life !== this.life) return;
      void loadSnoozed(this.box);
      checkCalendarReplies().catch(() => {});
      let versionChanged = false;
      if (delta.version !== undefined) {
        versionChanged = this.version !== null && this.version.value !== delta.version;
        this.version = { value: delta.version };
      }
      if (delta.changed > 0 || delta.fullResync || versionChanged) {
        const list = await listInbox(this.box.list.getState().listLimit, attachmentsOnly());
        if (life !== this.life) return;
        takeInboxList(this.box, list);
        void loadFolderCounts(this.box);
        await this.afterFetch();
      }
    } catch (err) {
      if (userAsked && life === this.life) this.box.notices.showError(errorText(err));
    } finally {
      if (life === this.life) {
        this.syncing = false;
        this.box.syncStatus.patch({ checking: false });
      }
    }
  }

  // The refresh key and the palette's "Get new mail and events".
  async manualRefresh(): Promise<void> {
    checkPicks(sendRequest, true);
    requestLookForNew();
    this.box.notices.showError(null);
    await this.incrementalSync(true);
    const s = this.box.list.getState();
    if (!isInboxLike(s.view) && s.searchText.trim() === "") reloadView(this.box);
  }

  private onMail(push: MailPush): void {
    notifyNewMail(push);
    void this.incrementalSync(false);
  }

  // Sent mail, a saved draft or a move into Spam or Trash: the matching
  // system view shows its stored copy again.
  private onFolder(push: FolderPush): void {
    const id = folderOfKind[push.kind];
    const view = this.box.list.getState().view;
    if (!id || view.kind !== "system" || view.id !== id) return;
    if (view.accountId !== undefined && view.accountId !== push.accountId) return;
    const life = this.life;
    listFolder({ labelId: view.id, accountId: view.accountId, rows: this.box.list.getState().folderRows, localOnly: true }).then(
      (list) => {
        const now = this.box.list.getState();
        // A search the list shows stays: the folder's copy is not what it shows.
        if (life === this.life && sameView(now.view, view) && !hasSearch(now)) commitThreads(this.box, { list: { loadedList: list } });
      },
      () => {},
    );
    refreshFolderCounts(this.box);
  }
}
