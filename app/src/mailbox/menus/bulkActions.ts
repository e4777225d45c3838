// The bulk bar's entries while threads are checked, as values: which apply in
// the shown view and to the checked threads, their bar and menu labels, and
// what each does with the threads checked when it is used.
import type { ContextMenuItem } from "../../core/ContextMenu";
import type { Category, Folder, Tag, ThreadSummary } from "../api";
import { markActionsFor } from "../selection";
import type { View } from "../views";
import { categoryItems, leavingFolder, moveToMenu } from "./threadMenu";

export type DropDownKey = "move" | "tag" | "categorize";

export interface BulkAction {
  key: string;
  // The bar button's caption and tooltip; the overflow menu's caption.
  bar: string;
  title?: string;
  menu: string;
  // A plain action, or a drop-down with these entries.
  run?: () => void;
  dropDown?: { key: DropDownKey; items: ContextMenuItem[] };
}

export interface BulkOperations {
  moveToInbox(ids: string[], from: string): void;
  archive(): void;
  trash(): void;
  spam(ids: string[]): void;
  mark(read: boolean): void;
  star(ids: string[], on: boolean): void;
  pin(ids: string[], on: boolean): void;
  mute(ids: string[], on: boolean): void;
  applyRules(ids: string[]): void;
  move(ids: string[], folderId: string, accountId: number): void;
  tag(ids: string[], name: string): void;
  newTag(ids: string[]): void;
  categorize(ids: string[], category: string): void;
  newCategory(): void;
}

export interface BulkContext {
  view: View;
  // The checked threads found in the loaded list.
  checkedThreads: readonly ThreadSummary[];
  // The checked ids at the moment an entry is used.
  checkedIds: () => string[];
  folders: readonly Folder[];
  tags: readonly Tag[];
  categories: readonly Category[];
  aiSort: boolean;
  trashHint: string;
  ops: BulkOperations;
}

// The one account of all the threads, or null when they span several (or none).
export function soleAccount(threads: readonly ThreadSummary[]): number | null {
  const first = threads[0]?.account_id;
  if (first === undefined) return null;
  return threads.every((t) => t.account_id === first) ? first : null;
}

const later = (ids: () => string[], act: (ids: string[]) => void) => () => act(ids());

export function bulkActions(c: BulkContext): BulkAction[] {
  const { view, checkedThreads: threads, ops } = c;
  const ids = c.checkedIds;
  const inSpam = view.kind === "system" && view.id === "SPAM";
  const inTrash = view.kind === "system" && view.id === "TRASH";
  // An empty set counts as all.
  const all = (key: "starred" | "pinned" | "muted") => threads.every((t) => t[key] === 1);
  const marks = markActionsFor(threads);
  const out: BulkAction[] = [];
  const plain = (key: string, bar: string, run: () => void, menu = bar, title?: string) => out.push({ key, bar, menu, run, title });

  if (inSpam || inTrash) {
    const label = inSpam ? "Not spam" : "Move to Inbox";
    plain("restore", label, later(ids, (list) => ops.moveToInbox(list, inSpam ? "SPAM" : "TRASH")));
  }
  plain("archive", "Archive", () => ops.archive());
  if (!inTrash) plain("trash", "Delete", () => ops.trash(), "Delete", c.trashHint ? `Move to Trash (${c.trashHint})` : "Move to Trash");
  if (!inSpam && !inTrash) plain("spam", "Spam", later(ids, ops.spam), "Move to Spam", "Move to Spam");
  if (marks.read) plain("read", "Read", () => ops.mark(true), "Mark as read");
  if (marks.unread) plain("unread", "Unread", () => ops.mark(false), "Mark as unread");
  const starred = all("starred");
  plain("star", starred ? "Unstar" : "Star", later(ids, (list) => ops.star(list, !starred)));
  const pinned = all("pinned");
  plain("pin", pinned ? "Unpin" : "Pin", later(ids, (list) => ops.pin(list, !pinned)));
  const muted = all("muted");
  plain(
    "mute",
    muted ? "Unmute" : "Mute",
    later(ids, (list) => ops.mute(list, !muted)),
    muted ? "Unmute" : "Mute",
    muted ? undefined : "Archive, and later replies skip the Inbox",
  );
  plain("rules", "Apply rules", later(ids, ops.applyRules), "Apply rules", "Run your rules on the selected mail");

  if (leavingFolder(view) !== null || c.folders.length > 0) {
    // Folders only when all checked threads belong to one account.
    const account = soleAccount(threads);
    const folders = account === null ? [] : c.folders;
    const items = moveToMenu([], view, folders, account, {
      moveToInbox: (_, from) => ops.moveToInbox(ids(), from),
      move: (_, folderId, accountId) => ops.move(ids(), folderId, accountId),
    });
    out.push({ key: "move", bar: "Move to", menu: "Move to", dropDown: { key: "move", items } });
  }
  const tagEntries: ContextMenuItem[] = c.tags.map((tag) => ({ label: tag.name, onClick: () => ops.tag(ids(), tag.name) }));
  tagEntries.push({ label: "New tag…", onClick: () => ops.newTag(ids()) });
  out.push({ key: "tag", bar: "Tag", menu: "Tag", dropDown: { key: "tag", items: tagEntries } });
  if (c.aiSort) {
    const items = categoryItems([], c.categories, {
      categorize: (_, category) => ops.categorize(ids(), category),
      newCategory: ops.newCategory,
    });
    out.push({ key: "categorize", bar: "Categorize", menu: "Categorize", dropDown: { key: "categorize", items } });
  }
  return out;
}
