// The command palette's entries on the mailbox screen: the screen's actions,
// then the places to go. Built anew each time the open palette is drawn, so
// labels and counts follow the moment.
import type { PaletteCommand } from "../../core/palette";
import { shortcutHint } from "../../core/keymap";
import type { ThreadSummary } from "../api";
import type { CountsState } from "../model/countsStore";
import type { ListState } from "../model/listState";
import type { PlacesState } from "../model/placesStore";
import type { SelectionState } from "../model/selectionState";
import { accountDisplayName } from "../../settings/accountNames";
import { builtInCategories, systemFolderNames, type SystemFolderId, type View } from "../views";

export interface PaletteContext {
  state: Pick<ListState, "shown" | "view" | "inboxCache" | "flags"> &
    Pick<SelectionState, "selected"> &
    Pick<PlacesState, "accounts" | "folders" | "categories" | "ai"> &
    Pick<CountsState, "snoozedCount">;
  canSend: boolean;
  canModify: boolean;
  dayPanelShown: boolean;
  theme: "light" | "dark";
  remoteImagesLoad: boolean;
  checkAll: () => void;
  compose: () => void;
  // A reply, reply all or forward (as attachment) of a thread.
  reply: (mode: "reply" | "replyAll" | "forward", threadId: string, asAttachment?: boolean) => void;
  archiveAt: (index: number) => void;
  trashAt: (index: number) => void;
  snooze: (ids: string[]) => void;
  star: (ids: string[], on: boolean) => void;
  refresh: () => void;
  // Raises the reader's translate counter.
  translate: () => void;
  whatsNew: () => void;
  openSettings?: (page?: string) => void;
  toggleDayPanel: () => void;
  openWeek?: () => void;
  toggleTheme: () => void;
  toggleRemoteImages: () => void;
  setUnreadOnly: (on: boolean) => void;
  setViewsUnreadOnly: (on: boolean) => void;
  setAttachmentsOnly: (on: boolean) => void;
  changeView: (view: View) => void;
  // AI sorting: new mail now, and the offer to sort all mail again.
  categorize: () => void;
  resort: () => void;
  eventFromEmail: (threadId: string) => void;
  addAccount: () => void;
  // The rail's new-view form, and its new-folder field for an account.
  newView: () => void;
  newFolder: (accountId: number) => void;
}

export const addAccountKeywords = "account connect sign in google gmail icloud apple me.com another second";

const count = (n: number) => (n > 0 ? String(n) : undefined);
const unreadOf = (threads: readonly ThreadSummary[], keep: (t: ThreadSummary) => boolean) =>
  threads.reduce((n, t) => (t.unread === 1 && keep(t) ? n + 1 : n), 0);

const systemKeywords: Readonly<Record<Exclude<SystemFolderId, "SENT">, string>> = {
  DRAFT: "unsent",
  SPAM: "junk",
  TRASH: "deleted bin",
};

export function paletteCommands(c: PaletteContext): PaletteCommand[] {
  const { state } = c;
  const n = state.shown.length;
  const selected = state.selected >= 0 ? state.shown[state.selected] : undefined;
  const inbox = state.inboxCache ?? [];
  const out: PaletteCommand[] = [];
  const action = (id: string, label: string, run: () => void, hintId?: string, keywords?: string) =>
    out.push({ id, section: "Actions", label, run, keywords, hint: hintId ? shortcutHint(hintId) || undefined : undefined });
  const go = (id: string, label: string, view: View, keywords: string, hint?: string, section = "Go to") =>
    out.push({ id, section, label, keywords, hint, run: () => c.changeView(view) });

  if (n >= 1) action("select-all", `Select all ${n} in this list`, c.checkAll, "selectAll", "check every all mark");
  if (c.canSend) action("compose", "Compose new message", c.compose, "compose", "new write email");
  if (c.canSend && selected) {
    const id = selected.id;
    action("reply", "Reply to selected message", () => c.reply("reply", id), "reply", "respond answer");
    action("reply-all", "Reply all to selected message", () => c.reply("replyAll", id), "replyAll", "respond answer everyone");
    action("forward", "Forward selected message", () => c.reply("forward", id), "forward", "send on fwd");
    action(
      "forward-attachment",
      "Forward selected message as attachment",
      () => c.reply("forward", id, true),
      undefined,
      "send on fwd eml original headers report",
    );
  }
  if (c.canModify && selected) {
    const index = state.selected;
    action("archive", "Archive selected message", () => c.archiveAt(index), "archive", "remove done");
    const inTrash = state.view.kind === "system" && state.view.id === "TRASH";
    if (!inTrash) action("trash", "Delete selected message", () => c.trashAt(index), "trash", "trash bin remove");
    action("snooze", "Snooze selected message", () => c.snooze([selected.id]), "snooze", "later remind defer");
    const starred = selected.starred === 1;
    action(
      "star",
      starred ? "Unstar selected message" : "Star selected message",
      () => c.star([selected.id], !starred),
      "star",
      "favourite favorite flag pin",
    );
  }
  action("fetch", "Get new mail and events", c.refresh, "refresh", "sync refresh check fetch calendar");
  if (state.ai.sort) {
    action("categorize", "Categorize mail", c.categorize, undefined, "triage sort ai views");
    action("resort", "Sort all mail again", c.resort, undefined, "resort re-sort recategorize triage ai views");
  }
  if (state.ai.translate && selected) action("translate", "Translate email", c.translate, undefined, "translate language selection");
  action("whats-new", "What's new", c.whatsNew, undefined, "changes changelog release notes version update");
  const { openSettings } = c;
  if (openSettings) {
    action("settings", "Open settings", () => openSettings(), "settings", "preferences options theme appearance images accounts");
    action("open-rules", "Open rules", () => openSettings("rules"), undefined, "filters automation sort auto");
  }
  if (selected) {
    action(
      "event-from-email",
      "Make an event from this email",
      () => c.eventFromEmail(selected.id),
      undefined,
      "calendar meeting invite schedule new event book",
    );
  }
  if (c.openWeek) action("week-view", "Open my week", c.openWeek, "weekView", "calendar week schedule agenda open week");
  action(
    "day-panel",
    c.dayPanelShown ? "Hide my day" : "Show my day",
    c.toggleDayPanel,
    "dayPanel",
    "calendar agenda schedule today events open day",
  );
  action(
    "theme",
    c.theme === "dark" ? "Switch to light theme" : "Switch to dark theme",
    c.toggleTheme,
    undefined,
    "appearance dark light mode",
  );
  action(
    "remote-images",
    c.remoteImagesLoad ? "Block remote images" : "Load remote images",
    c.toggleRemoteImages,
    undefined,
    "pictures tracking privacy pixels external",
  );
  if (state.ai.sort) action("new-category", "New view", c.newView, undefined, "view category smart folder saved search create add ai");
  action("add-account", "Add an account", c.addAccount, undefined, addAccountKeywords);
  const folderAccount = state.accounts[0]?.id ?? state.folders[0]?.accountId ?? 0;
  action("new-folder", "New folder", () => c.newFolder(folderAccount), undefined, "label create add");

  go("go-inbox", "Arrivals", { kind: "inbox" }, "home focused unread new", count(unreadOf(inbox, () => true)));
  go("go-mailbox", "Inbox", { kind: "mailbox" }, "all mail read everything");

  // Category views outside Arrivals keep an unread-only switch of their own.
  const ownSwitch = state.view.kind === "category" && !state.view.inArrivals;
  const unreadOnly = ownSwitch ? state.flags.viewsUnreadOnly : state.flags.unreadOnly;
  const setUnread = ownSwitch ? c.setViewsUnreadOnly : c.setUnreadOnly;
  action(
    "toggle-unread",
    unreadOnly ? "Show read mail too" : "Show unread mail only",
    () => setUnread(!unreadOnly),
    undefined,
    "unread filter read all mail focus",
  );
  const attachments = state.flags.attachmentsOnly;
  action(
    "toggle-attachments",
    attachments ? "Show mail without attachments too" : "Show mail with attachments only",
    () => c.setAttachmentsOnly(!attachments),
    undefined,
    "attachments files paperclip filter pdf",
  );

  if (state.accounts.length > 1) {
    for (const account of state.accounts) {
      go(
        `go-account-${account.id}`,
        `${accountDisplayName(account, state.accounts)} inbox`,
        { kind: "account", accountId: account.id },
        `account inbox ${account.email}`,
        count(unreadOf(inbox, (t) => t.account_id === account.id)),
      );
    }
  }
  go("go-starred", "Starred", { kind: "starred" }, "favourite favorite flagged");
  for (const id of ["DRAFT", "SPAM", "TRASH"] as const) {
    const name = systemFolderNames[id];
    go(`go-${id.toLowerCase()}`, name, { kind: "system", id, name }, systemKeywords[id]);
  }
  go("go-snoozed", "Snoozed", { kind: "snoozed" }, "later deferred reminder", count(state.snoozedCount ?? 0));
  for (const category of builtInCategories) {
    if (!inbox.some((t) => t.category === category.id)) continue;
    const unread = unreadOf(inbox, (t) => t.category === category.id);
    go(`go-cat-${category.id}`, category.label, { kind: "category", id: category.id }, "category view", count(unread));
  }
  if (state.ai.sort) {
    for (const category of state.categories) {
      const unread = unreadOf(inbox, (t) => t.category === category.id);
      go(`go-cat-${category.id}`, category.name, { kind: "category", id: category.id }, "category view custom", count(unread));
    }
  }
  const folderIds = new Set<string>();
  for (const folder of state.folders) {
    // Two accounts may hold folders of the same id.
    const id = folderIds.has(folder.id) ? `go-folder-${folder.id}-${folder.accountId}` : `go-folder-${folder.id}`;
    folderIds.add(folder.id);
    go(id, folder.name, { kind: "label", id: folder.id, name: folder.name }, "folder label", undefined, "Folders");
  }
  return out;
}
