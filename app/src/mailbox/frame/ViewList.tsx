// The views and folders, listed plainly: Arrivals and Inbox, the mail
// places, categories with mail, smart folders and each account's folders.
import { memo, useMemo } from "react";
import type { MailboxState } from "../Mailbox";
import { folderCountKey } from "../folderCounts";
import { unreadInInbox } from "../unreadBadge";
import { builtInCategories, sameView, systemFolderNames, type SystemFolderId, type View } from "../views";

export type ViewListProps = Pick<
  MailboxState,
  "view" | "inboxCache" | "folders" | "accounts" | "smartFolders" | "folderCounts" | "snoozedCount"
> & { onChangeView: (view: View) => void };

function Entry({ label, count, active, onSelect }: { label: string; count?: number; active: boolean; onSelect: () => void }) {
  return (
    <button
      type="button"
      aria-current={active ? "page" : undefined}
      className={`flex w-full items-center justify-between gap-2 px-4 py-1 text-left text-sm ${
        active ? "bg-elevated text-ink" : "text-muted hover:bg-hover hover:text-ink"
      }`}
      onClick={onSelect}
    >
      <span className="truncate">{label}</span>
      {count !== undefined && count > 0 && <span className="text-xs tabular-nums">{count}</span>}
    </button>
  );
}

function Heading({ children }: { children: string }) {
  return <h2 className="mt-3 px-4 pb-1 text-micro font-semibold tracking-wider text-muted uppercase">{children}</h2>;
}

export const ViewList = memo(function ViewList(props: ViewListProps) {
  const { view, inboxCache, folders, accounts, smartFolders, folderCounts, onChangeView } = props;
  const entry = (label: string, target: View, count?: number) => (
    <Entry key={label + JSON.stringify(target)} label={label} count={count} active={sameView(view, target)} onSelect={() => onChangeView(target)} />
  );
  const counts = useMemo(() => {
    const byCategory = new Map<string, { threads: number; unread: number }>();
    for (const t of inboxCache ?? []) {
      if (t.category === undefined) continue;
      const c = byCategory.get(t.category) ?? { threads: 0, unread: 0 };
      c.threads++;
      if (t.unread === 1) c.unread++;
      byCategory.set(t.category, c);
    }
    return { unread: inboxCache ? unreadInInbox(inboxCache) : 0, byCategory };
  }, [inboxCache]);
  const spam = Object.entries(folderCounts)
    .filter(([key]) => key.endsWith(":SPAM"))
    .reduce((sum, [, n]) => sum + n, 0);
  const categoriesWithMail = builtInCategories.filter((c) => (counts.byCategory.get(c.id)?.threads ?? 0) > 0);
  const system = (id: SystemFolderId, count?: number) => entry(systemFolderNames[id], { kind: "system", id, name: systemFolderNames[id] }, count);
  return (
    <div>
      {entry("Arrivals", { kind: "inbox" }, counts.unread)}
      {entry("Inbox", { kind: "mailbox" })}
      <Heading>Mail</Heading>
      {entry("Starred", { kind: "starred" })}
      {system("SENT")}
      {entry("Snoozed", { kind: "snoozed" }, props.snoozedCount ?? undefined)}
      {system("DRAFT")}
      {system("SPAM", spam)}
      {system("TRASH")}
      {(categoriesWithMail.length > 0 || smartFolders.length > 0) && <Heading>Views</Heading>}
      {categoriesWithMail.map((c) =>
        entry(c.label, { kind: "category", id: c.id }, counts.byCategory.get(c.id)?.unread),
      )}
      {smartFolders.map((f) => entry(f.name, { kind: "smart", id: f.id, name: f.name, query: f.query }))}
      {accounts.map((account) => {
        const own = folders.filter((f) => f.accountId === account.id);
        return (
          <div key={account.id}>
            <Heading>{account.name || account.email}</Heading>
            {accounts.length > 1 && entry("Inbox", { kind: "account", accountId: account.id })}
            {own.map((f) => entry(f.name, { kind: "label", id: f.id, name: f.name }, folderCounts[folderCountKey(f.accountId, f.id)]))}
          </div>
        );
      })}
    </div>
  );
});
