// Folder unread counts by "<account id>:<folder id>", and the local change
// that actions make to them before the sidecar answers.
import type { FolderUnread, ThreadSummary } from "./api";
import type { View } from "./views";

export type FolderCounts = Readonly<Record<string, number>>;

export type CountChange = "read" | "unread" | "leave" | { into: string };

export const folderCountKey = (accountId: number, folderId: string) => `${accountId}:${folderId}`;

export function folderCountsFrom(list: readonly FolderUnread[]): FolderCounts {
  const counts: Record<string, number> = {};
  for (const f of list) counts[folderCountKey(f.accountId, f.id)] = f.unread;
  return counts;
}

// The folder whose count the current view shows: a folder view's id, or Spam.
export function currentCountFolder(view: View): string | null {
  if (view.kind === "label") return view.id;
  if (view.kind === "system" && view.id === "SPAM") return "SPAM";
  return null;
}

// The counts after the change (sign -1 undoes it); the same object when
// nothing changed. A count never goes below 0.
export function adjustedFolderCounts(
  counts: FolderCounts,
  view: View,
  threads: readonly ThreadSummary[],
  change: CountChange,
  sign: 1 | -1,
): FolderCounts {
  const current = currentCountFolder(view);
  const delta = new Map<string, number>();
  const add = (accountId: number, folder: string | null, by: number) => {
    if (folder === null) return;
    const key = folderCountKey(accountId, folder);
    delta.set(key, (delta.get(key) ?? 0) + by);
  };
  for (const t of threads) {
    const unread = t.unread === 1;
    if (change === "read") {
      if (unread) add(t.account_id, current, -1);
    } else if (change === "unread") {
      if (!unread) add(t.account_id, current, 1);
    } else if (change === "leave") {
      if (unread) add(t.account_id, current, -1);
    } else if (unread) {
      add(t.account_id, change.into, 1);
      if (current !== change.into) add(t.account_id, current, -1);
    }
  }
  if (delta.size === 0) return counts;
  const next: Record<string, number> = { ...counts };
  for (const [key, by] of delta) next[key] = Math.max(0, (next[key] ?? 0) + sign * by);
  return next;
}
