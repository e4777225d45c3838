// The thread context menu and the tag menu as values: which items a thread
// gets in the shown view with the account's rights, and what each does.
import type { ContextMenuItem } from "../../core/ContextMenu";
import { companyDomain } from "../../core/companyDomain";
import type { Category, Folder, Tag, ThreadSummary } from "../api";
import { builtInCategories, type View } from "../views";

// What the menu's items call; each takes what the item names.
export interface ThreadMenuActions {
  moveToInbox(ids: string[], from: string): void;
  openFullView(thread: ThreadSummary): void;
  reply(thread: ThreadSummary, mode: "reply" | "replyAll" | "forward" | "again", asAttachment?: boolean): void;
  categorize(ids: string[], category: string): void;
  newCategory(): void;
  mark(id: string, read: boolean): void;
  tag(ids: string[], name: string): void;
  untag(ids: string[], tagId: string): void;
  newTag(ids: string[]): void;
  move(ids: string[], folderId: string, accountId: number): void;
  unsnooze(ids: string[]): void;
  star(ids: string[], on: boolean): void;
  pin(ids: string[], on: boolean): void;
  mute(ids: string[], on: boolean): void;
  cancelFollowUp(id: string): void;
  askFollowUp(id: string): void;
  snooze(ids: string[]): void;
  archiveAt(index: number): void;
  trashAt(index: number): void;
  spam(ids: string[]): void;
  applyRules(ids: string[]): void;
  search(text: string): void;
  block(name: string, address: string): void;
}

export interface ThreadMenuContext {
  thread: ThreadSummary;
  // The thread's index in the visible list, -1 when it is not there.
  index: number;
  view: View;
  canModify: boolean;
  canSend: boolean;
  narrow: boolean;
  aiSort: boolean;
  categories: readonly Category[];
  folders: readonly Folder[];
  tags: readonly Tag[];
  actions: ThreadMenuActions;
}

const inSystem = (view: View, id: string) => view.kind === "system" && view.id === id;

// "SPAM" or "TRASH" in those views, the folder's id in a folder view, else null:
// where "Inbox" of "Move to" takes the thread from.
export function leavingFolder(view: View): string | null {
  if (inSystem(view, "SPAM")) return "SPAM";
  if (inSystem(view, "TRASH")) return "TRASH";
  return view.kind === "label" ? view.id : null;
}

// The tag items: the tag list, a tick before the thread's own tags; then "New tag…".
export function tagItems(thread: ThreadSummary, tags: readonly Tag[], actions: ThreadMenuActions): ContextMenuItem[] {
  const own = thread.labels ?? [];
  const items: ContextMenuItem[] = tags.map((tag) => {
    const mine = own.find((t) => t.name === tag.name);
    return mine
      ? { label: `✓ ${tag.name}`, onClick: () => actions.untag([thread.id], mine.id) }
      : { label: tag.name, onClick: () => actions.tag([thread.id], tag.name) };
  });
  items.push({ label: "New tag…", onClick: () => actions.newTag([thread.id]) });
  return items;
}

// The offered categories: the built-in ones, then the user's.
export function categoryItems(ids: string[], categories: readonly Category[], actions: Pick<ThreadMenuActions, "categorize" | "newCategory">): ContextMenuItem[] {
  const all = [...builtInCategories.map((c) => ({ id: c.id, label: c.label })), ...categories.map((c) => ({ id: c.id, label: c.name }))];
  const items: ContextMenuItem[] = all.map((c, i) => ({
    label: c.label,
    onClick: () => actions.categorize(ids, c.id),
    divider: i === all.length - 1,
  }));
  items.push({ label: "Add new…", onClick: () => actions.newCategory() });
  return items;
}

// "Move to": "Inbox" while a folder, Spam or Trash view is shown, then the
// folders of the thread's account (of every account when it carries none).
export function moveToMenu(ids: string[], view: View, folders: readonly Folder[], accountId: number | null, actions: Pick<ThreadMenuActions, "moveToInbox" | "move">): ContextMenuItem[] {
  const items: ContextMenuItem[] = [];
  const from = leavingFolder(view);
  if (from !== null) items.push({ label: "Inbox", divider: true, onClick: () => actions.moveToInbox(ids, from) });
  const seen = new Set<string>();
  for (const folder of folders) {
    if (accountId !== null && folder.accountId !== accountId) continue;
    // A label must be unique within one menu level.
    let label = folder.name;
    for (let n = 2; seen.has(label); n++) label = `${folder.name} (${n})`;
    seen.add(label);
    items.push({ label, onClick: () => actions.move(ids, folder.id, folder.accountId) });
  }
  return items;
}

export function threadMenuItems(c: ThreadMenuContext): ContextMenuItem[] {
  const { thread, view, actions } = c;
  const ids = [thread.id];
  const items: ContextMenuItem[] = [];
  const add = (label: string, onClick: () => void) => items.push({ label, onClick });
  const lineAfterLast = () => {
    const last = items[items.length - 1];
    if (last) last.divider = true;
  };
  const inTrash = inSystem(view, "TRASH");
  const inSpam = inSystem(view, "SPAM");

  if (c.canModify && (inSpam || inTrash)) {
    items.push({ label: inSpam ? "Not spam" : "Move to Inbox", divider: true, onClick: () => actions.moveToInbox(ids, inSpam ? "SPAM" : "TRASH") });
  }
  if (!c.narrow) items.push({ label: "Open in full view", divider: true, onClick: () => actions.openFullView(thread) });
  if (c.canSend) {
    add("Reply", () => actions.reply(thread, "reply"));
    add("Reply all", () => actions.reply(thread, "replyAll"));
    add("Forward as attachment", () => actions.reply(thread, "forward", true));
    if (inSystem(view, "SENT")) add("Send again", () => actions.reply(thread, "again"));
  }
  if (c.aiSort) items.push({ label: "Categorize", children: categoryItems(ids, c.categories, actions) });
  if (c.canModify) {
    const unread = thread.unread === 1;
    add(unread ? "Mark as read" : "Mark as unread", () => actions.mark(thread.id, unread));
    items.push({ label: "Tag", children: tagItems(thread, c.tags, actions) });
    const moves = moveToMenu(ids, view, c.folders, thread.account_id ?? null, actions);
    if (moves.length > 0) items.push({ label: "Move to", children: moves });
    if (view.kind === "snoozed") add("Unsnooze", () => actions.unsnooze(ids));
    const starred = thread.starred === 1;
    add(starred ? "Unstar" : "Star", () => actions.star(ids, !starred));
    const pinned = thread.pinned === 1;
    add(pinned ? "Unpin" : "Pin to the top", () => actions.pin(ids, !pinned));
    const muted = thread.muted === 1;
    add(muted ? "Unmute" : "Mute", () => actions.mute(ids, !muted));
    if (thread.remind_at != null) add("Cancel reminder", () => actions.cancelFollowUp(thread.id));
    else if (inSystem(view, "SENT") || thread.responded) add("Remind me if no reply…", () => actions.askFollowUp(thread.id));
    add(view.kind === "snoozed" ? "Change snooze time…" : "Snooze…", () => actions.snooze(ids));
    add("Archive", () => {
      if (c.index >= 0) actions.archiveAt(c.index);
    });
    if (!inTrash) {
      add("Delete", () => {
        if (c.index >= 0) actions.trashAt(c.index);
      });
    }
    if (!inSpam && !inTrash) add("Move to Spam", () => actions.spam(ids));
    add("Apply rules", () => actions.applyRules(ids));
  }
  const address = thread.from_email?.trim() ?? "";
  if (address !== "") {
    lineAfterLast();
    const who = thread.from_name?.trim() || address;
    add(`Find emails from ${who}`, () => actions.search(`from:${address}`));
    const domain = companyDomain(address);
    if (domain) add(`Find emails from ${domain}`, () => actions.search(`from:${domain}`));
    if (c.canModify) add(`Block ${who}…`, () => actions.block(thread.from_name?.trim() ?? "", address));
  }
  return items;
}

