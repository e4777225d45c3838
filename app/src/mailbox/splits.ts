// The split views of the inbox: "All" and one per category with mail in
// scope, for the split strip and the Tab key.
import type { Category, ThreadSummary } from "./api";
import { builtInCategories, categoryLabel, type View } from "./views";

export interface InboxSplit {
  view: View;
  label: string;
  // Unread threads; 0 is not shown.
  count: number;
}

export interface SplitInput {
  view: View;
  inboxCache: readonly ThreadSummary[];
  categories: readonly Category[];
  aiSort: boolean;
  // The account filter when in force, else null.
  accountFilter: number | null;
  unreadOnly: boolean;
}

export function inboxSplits(input: SplitInput): InboxSplit[] {
  const { view } = input;
  const inScope =
    view.kind === "account"
      ? (t: ThreadSummary) => t.account_id === view.accountId
      : (t: ThreadSummary) => input.accountFilter === null || t.account_id === input.accountFilter;
  const threads = new Map<string, number>();
  const unread = new Map<string, number>();
  let allUnread = 0;
  for (const t of input.inboxCache) {
    if (!inScope(t)) continue;
    if (t.unread === 1) allUnread++;
    if (t.category === undefined) continue;
    threads.set(t.category, (threads.get(t.category) ?? 0) + 1);
    if (t.unread === 1) unread.set(t.category, (unread.get(t.category) ?? 0) + 1);
  }
  const current =
    view.kind === "category" && view.inArrivals
      ? view.id
      : view.kind === "mailbox" || view.kind === "account"
        ? view.category
        : undefined;
  const byThreads = (view.kind === "mailbox" || view.kind === "account") && !input.unreadOnly;
  const candidates = [
    ...builtInCategories.filter((c) => (threads.get(c.id) ?? 0) > 0).map((c) => c.id),
    ...(input.aiSort ? input.categories.map((c) => c.id) : []),
  ];
  const offered = candidates.filter(
    (id) => id === current || ((byThreads ? threads.get(id) : unread.get(id)) ?? 0) > 0,
  );
  const label = (id: string) => categoryLabel(id, input.categories) ?? id;
  const split = (category: string | undefined): View => {
    if (view.kind === "mailbox") return category === undefined ? { kind: "mailbox" } : { kind: "mailbox", category };
    if (view.kind === "account") {
      return category === undefined
        ? { kind: "account", accountId: view.accountId }
        : { kind: "account", accountId: view.accountId, category };
    }
    return category === undefined ? { kind: "inbox" } : { kind: "category", id: category, inArrivals: true };
  };
  return [
    { view: split(undefined), label: "All", count: allUnread },
    ...offered.map((id) => ({ view: split(id), label: label(id), count: unread.get(id) ?? 0 })),
  ];
}
