// The mailbox screen's current view and what follows from it: its title, and
// whether two views are the same.
import type { AccountInfo, Category } from "./api";

export type SystemFolderId = "SENT" | "DRAFT" | "SPAM" | "TRASH";

export type View =
  | { kind: "inbox" }
  | { kind: "category"; id: string; inArrivals?: boolean }
  | { kind: "mailbox"; category?: string }
  | { kind: "account"; accountId: number; category?: string }
  | { kind: "system"; id: SystemFolderId; name: string; accountId?: number }
  | { kind: "label"; id: string; name: string }
  | { kind: "smart"; id: string; name: string; query: string }
  | { kind: "starred" }
  | { kind: "snoozed" };

export type ViewKind = View["kind"];

export const inboxView: View = { kind: "inbox" };

// The five categories that always exist, in their fixed order.
export const builtInCategories: readonly { id: string; label: string }[] = [
  { id: "needs-reply", label: "Needs reply" },
  { id: "notifications", label: "Notifications" },
  { id: "newsletters", label: "Newsletters" },
  { id: "receipts", label: "Receipts" },
  { id: "other", label: "Other" },
];

export const systemFolderNames: Readonly<Record<SystemFolderId, string>> = {
  SENT: "Sent",
  DRAFT: "Drafts",
  SPAM: "Spam",
  TRASH: "Trash",
};

// The label of a category id: built-in, then the user's; undefined when unknown.
export function categoryLabel(id: string, categories: readonly Category[]): string | undefined {
  return builtInCategories.find((c) => c.id === id)?.label ?? categories.find((c) => c.id === id)?.name;
}

// The views that show the one inbox list, filtered on the client.
export function isInboxLike(view: View): boolean {
  return view.kind === "inbox" || view.kind === "category" || view.kind === "mailbox" || view.kind === "account";
}

// "Arrivals": the inbox view and the category views that belong to it.
export function isArrivals(view: View): boolean {
  return view.kind === "inbox" || (view.kind === "category" && !!view.inArrivals);
}

export function isFolderView(view: View): view is Extract<View, { kind: "label" | "system" }> {
  return view.kind === "label" || view.kind === "system";
}

// The Drafts folder, of one account or of all.
export function isDraftsView(view: View): boolean {
  return view.kind === "system" && view.id === "DRAFT";
}

export function sameView(a: View, b: View): boolean {
  if (a.kind !== b.kind) return false;
  switch (a.kind) {
    case "inbox":
      return true;
    case "mailbox":
      return a.category === (b as typeof a).category;
    case "account": {
      const other = b as typeof a;
      return a.accountId === other.accountId && a.category === other.category;
    }
    case "category": {
      const other = b as typeof a;
      return a.id === other.id && !!a.inArrivals === !!other.inArrivals;
    }
    case "system": {
      const other = b as typeof a;
      return a.id === other.id && a.accountId === other.accountId;
    }
    case "label":
    case "smart":
      return a.id === (b as typeof a).id;
    default:
      return true;
  }
}

export function viewTitle(view: View, categories: readonly Category[], accounts: readonly AccountInfo[]): string {
  switch (view.kind) {
    case "inbox":
      return "Arrivals";
    case "category":
      return view.inArrivals ? "Arrivals" : (categoryLabel(view.id, categories) ?? "Arrivals");
    case "mailbox":
      return "Inbox";
    case "account":
      return accounts.find((a) => a.id === view.accountId)?.email ?? "Inbox";
    case "starred":
      return "Starred";
    case "snoozed":
      return "Snoozed";
    default:
      return view.name;
  }
}
