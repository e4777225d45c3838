// Which threads of the loaded list the screen shows: the view's scope, the
// account filter, unread-only and attachments-only, and the stored switches
// behind them.
import { useSyncExternalStore } from "react";
import { accountFilterStore, unreadOnlyStore, viewsUnreadOnlyStore } from "../core/preferences";
import type { AccountInfo, ThreadSummary } from "./api";
import { isArrivals, isInboxLike, type View } from "./views";

export const setUnreadOnly = (on: boolean) => unreadOnlyStore.set(on);
export const useUnreadOnly = () => unreadOnlyStore.use();
export const setViewsUnreadOnly = (on: boolean) => viewsUnreadOnlyStore.set(on);
export const useViewsUnreadOnly = () => viewsUnreadOnlyStore.use();
export const setAccountFilter = (accountId: number | null) => accountFilterStore.set(accountId);
export const useAccountFilter = () => accountFilterStore.use();

// Attachments-only lives while the page is open and is never stored.
let attachmentsOnlyValue = false;
const attachmentListeners = new Set<() => void>();
export const attachmentsOnly = () => attachmentsOnlyValue;
export function setAttachmentsOnly(on: boolean): void {
  if (on === attachmentsOnlyValue) return;
  attachmentsOnlyValue = on;
  for (const listener of [...attachmentListeners]) listener();
}
export function subscribeAttachmentsOnly(listener: () => void): () => void {
  attachmentListeners.add(listener);
  return () => {
    attachmentListeners.delete(listener);
  };
}
export const useAttachmentsOnly = () => useSyncExternalStore(subscribeAttachmentsOnly, attachmentsOnly);

export interface FilterFlags {
  unreadOnly: boolean;
  viewsUnreadOnly: boolean;
  attachmentsOnly: boolean;
  // The stored account filter, whether or not it is in force.
  accountFilter: number | null;
}

export function currentFilterFlags(): FilterFlags {
  return {
    unreadOnly: unreadOnlyStore.get(),
    viewsUnreadOnly: viewsUnreadOnlyStore.get(),
    attachmentsOnly: attachmentsOnlyValue,
    accountFilter: accountFilterStore.get(),
  };
}

// The filtered account, when there is more than one account and the stored
// id is one of them; otherwise null (all accounts).
export function accountFilterInForce(stored: number | null, accounts: readonly AccountInfo[]): number | null {
  if (stored === null || accounts.length < 2) return null;
  return accounts.some((a) => a.id === stored) ? stored : null;
}

const hasSearch = (searchText: string) => searchText.trim() !== "";

export function unreadOnlyInForce(view: View, searchText: string, flags: FilterFlags): boolean {
  if (hasSearch(searchText)) return false;
  if (isArrivals(view)) return true;
  switch (view.kind) {
    case "category":
      return flags.viewsUnreadOnly;
    case "mailbox":
    case "account":
    case "label":
    case "smart":
      return flags.unreadOnly;
    default:
      return false;
  }
}

export function attachmentsOnlyInForce(view: View, flags: FilterFlags): boolean {
  return flags.attachmentsOnly && (isInboxLike(view) || view.kind === "label" || view.kind === "smart");
}

export function keepsInUnreadList(thread: ThreadSummary, keptReadIds: ReadonlySet<string>): boolean {
  return thread.unread === 1 || thread.pinned === 1 || keptReadIds.has(thread.id);
}

export interface ShownListInput {
  loadedList: readonly ThreadSummary[];
  hiddenThreadIds: ReadonlySet<string>;
  view: View;
  searchText: string;
  keptReadIds: ReadonlySet<string>;
  flags: FilterFlags;
  accounts: readonly AccountInfo[];
}

// The threads the list shows, in the order the sidecar sent them.
export function shownThreads(input: ShownListInput): readonly ThreadSummary[] {
  const { view, flags, hiddenThreadIds, keptReadIds } = input;
  const tests: ((t: ThreadSummary) => boolean)[] = [];
  if (hiddenThreadIds.size > 0) tests.push((t) => !hiddenThreadIds.has(t.id));
  if (!hasSearch(input.searchText)) {
    if (view.kind === "category") tests.push((t) => t.category === view.id);
    if (view.kind === "mailbox" && view.category !== undefined) tests.push((t) => t.category === view.category);
    if (view.kind === "account") {
      tests.push((t) => t.account_id === view.accountId);
      if (view.category !== undefined) tests.push((t) => t.category === view.category);
    }
    if (isArrivals(view) || view.kind === "mailbox") {
      const account = accountFilterInForce(flags.accountFilter, input.accounts);
      if (account !== null) tests.push((t) => t.account_id === account);
    }
    if (unreadOnlyInForce(view, input.searchText, flags)) tests.push((t) => keepsInUnreadList(t, keptReadIds));
    if (attachmentsOnlyInForce(view, flags)) tests.push((t) => !!t.attachment);
  }
  if (tests.length === 0) return input.loadedList;
  return input.loadedList.filter((t) => tests.every((test) => test(t)));
}
