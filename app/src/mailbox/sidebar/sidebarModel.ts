// What the rail and the header's switch menu list, with the same views,
// counts and active rules: Arrivals and the Inbox, the mail places, the views
// (categories and smart folders) and one section per shown account with its
// system folders and folder tree, in the user's section order.
import {
  Clock,
  FileText,
  Folder as FolderGlyph,
  Inbox,
  PlaneLanding,
  Send,
  ShieldAlert,
  Star,
  Tag,
  Trash2,
  type LucideIcon,
} from "lucide-react";
import type { AccountInfo, Category, Folder, SmartFolder, ThreadSummary } from "../api";
import { builtInCategoryIcons, categoryIconClass } from "../categoryMeta";
import { folderCountKey, type FolderCounts } from "../folderCounts";
import { builtInCategories, isArrivals, systemFolderNames, type SystemFolderId, type View } from "../views";
import { accountDisplayName } from "../../settings/accountNames";
import { folderIcon } from "./folderIcons";
import { buildFolderTree, type FolderTreeRow } from "./folderTree";

export const sectionDragType = "application/x-quillpost-section";

export const smartFolderIconClass = "text-neutral-400";

export const systemFolders: readonly { id: SystemFolderId; icon: LucideIcon }[] = [
  { id: "SENT", icon: Send },
  { id: "DRAFT", icon: FileText },
  { id: "SPAM", icon: ShieldAlert },
  { id: "TRASH", icon: Trash2 },
];

export type SectionKey = string;
export const accountSectionKey = (accountId: number): SectionKey => `account:${accountId}`;

export interface NavEntry {
  // The switch menu's key.
  key: string;
  label: string;
  icon: LucideIcon;
  iconClass?: string;
  // Absent for none and for 0.
  count?: number;
  active: boolean;
  view: View;
}

// What a `RailButton` takes of an entry.
export function railProps(entry: NavEntry) {
  return { label: entry.label, count: entry.count, icon: entry.icon, iconClass: entry.iconClass, active: entry.active };
}

export interface CategoryEntry extends NavEntry {
  // The user's category; null for a built-in one.
  custom: Category | null;
}

export interface SmartEntry extends NavEntry {
  smart: SmartFolder;
}

export interface FolderEntry extends NavEntry {
  row: FolderTreeRow;
  // "<account id>:<folder id>", the key of its folding.
  foldKey: string;
  folded: boolean;
  ownCount: number;
}

// An account as the sidebar shows it; without any account one pseudo account
// holds all folders.
export interface ShownAccount {
  id: number;
  email: string;
  name: string;
  pseudo: boolean;
}

export interface AccountSection {
  key: SectionKey;
  account: ShownAccount;
  // The header's title part and, while hidden, the folders' unread sum.
  hidden: boolean;
  hiddenCount: number;
  inbox: NavEntry | null;
  system: NavEntry[];
  // The visible tree rows.
  folders: FolderEntry[];
  // Every folder of the account, flat, for the switch menu.
  allFolders: NavEntry[];
}

export interface SidebarModel {
  top: NavEntry[];
  mail: NavEntry[];
  views: {
    shown: boolean;
    builtIn: CategoryEntry[];
    custom: CategoryEntry[];
    smart: SmartEntry[];
    // The unread sum of the categories, shown while folded.
    unread: number;
  };
  accounts: AccountSection[];
  // Every shown section key in display order.
  order: SectionKey[];
}

export interface SidebarInput {
  view: View;
  inboxCache: readonly ThreadSummary[] | null;
  folders: readonly Folder[];
  categories: readonly Category[];
  smartFolders: readonly SmartFolder[];
  accounts: readonly AccountInfo[];
  folderCounts: FolderCounts;
  snoozedCount: number | null;
  aiSort: boolean;
  // The account filter when in force, else null.
  accountFilter: number | null;
  sectionOrder: readonly string[];
  // "<account id>:<folder id>" of folded parents.
  foldedFolders: ReadonlySet<string>;
  // Accounts whose folders are hidden.
  collapsedFolders: ReadonlySet<number>;
}

const countOrNone = (n: number | undefined | null) => (n && n > 0 ? n : undefined);

// Keys found in the stored order first, in its order; the others after them
// in their natural order.
export function orderSections(natural: readonly SectionKey[], stored: readonly string[]): SectionKey[] {
  const shown = new Set(natural);
  const first = stored.filter((key, i) => shown.has(key) && stored.indexOf(key) === i);
  const placed = new Set(first);
  return [...first, ...natural.filter((key) => !placed.has(key))];
}

// The order after dropping `dragged` before `target` (after it when `after`):
// the shown order with the move, then the stored keys not shown (hidden
// accounts keep their place at the end).
export function droppedSectionOrder(
  shown: readonly SectionKey[],
  stored: readonly string[],
  dragged: SectionKey,
  target: SectionKey,
  after: boolean,
): SectionKey[] {
  if (dragged === target) return orderSections(shown, stored).concat(stored.filter((k) => !shown.includes(k)));
  const rest = shown.filter((key) => key !== dragged);
  const at = rest.indexOf(target);
  const next = at < 0 ? [...rest, dragged] : [...rest.slice(0, at + (after ? 1 : 0)), dragged, ...rest.slice(at + (after ? 1 : 0))];
  const placed = new Set(next);
  return [...next, ...stored.filter((key, i) => !placed.has(key) && stored.indexOf(key) === i)];
}

// The account a view belongs to, when it names one.
function viewAccount(view: View, folders: readonly Folder[]): number | undefined {
  if (view.kind === "account") return view.accountId;
  if (view.kind === "system") return view.accountId;
  if (view.kind === "label") return folders.find((f) => f.id === view.id)?.accountId;
  return undefined;
}

// All accounts without a filter, else the filtered one and the current view's.
export function shownAccounts(
  accounts: readonly AccountInfo[],
  folders: readonly Folder[],
  accountFilter: number | null,
  view: View,
): ShownAccount[] {
  if (accounts.length === 0) {
    return [{ id: folders[0]?.accountId ?? 0, email: "", name: "Folders", pseudo: true }];
  }
  const own = viewAccount(view, folders);
  return accounts
    .filter((a) => accountFilter === null || a.id === accountFilter || a.id === own)
    .map((a) => ({ id: a.id, email: a.email, name: accountDisplayName(a, accounts), pseudo: false }));
}

// A folder's count: its own, plus its descendants' while folded.
export function folderNodeCount(row: FolderTreeRow, counts: FolderCounts, folded: boolean): number {
  const own = counts[folderCountKey(row.folder.accountId, row.folder.id)] ?? 0;
  if (!folded) return own;
  return row.descendants.reduce((sum, f) => sum + (counts[folderCountKey(f.accountId, f.id)] ?? 0), own);
}

interface InboxCounts {
  unread: number;
  byCategory: Map<string, { threads: number; unread: number }>;
  unreadByAccount: Map<number, number>;
}

function inboxCounts(inbox: readonly ThreadSummary[]): InboxCounts {
  const byCategory = new Map<string, { threads: number; unread: number }>();
  const unreadByAccount = new Map<number, number>();
  let unread = 0;
  for (const t of inbox) {
    const isUnread = t.unread === 1;
    if (isUnread) {
      unread++;
      unreadByAccount.set(t.account_id, (unreadByAccount.get(t.account_id) ?? 0) + 1);
    }
    if (t.category === undefined) continue;
    const c = byCategory.get(t.category) ?? { threads: 0, unread: 0 };
    c.threads++;
    if (isUnread) c.unread++;
    byCategory.set(t.category, c);
  }
  return { unread, byCategory, unreadByAccount };
}

function spamCount(counts: FolderCounts, accountId?: number): number {
  let sum = 0;
  for (const [key, n] of Object.entries(counts)) {
    if (accountId === undefined ? key.endsWith(":SPAM") : key === folderCountKey(accountId, "SPAM")) sum += n;
  }
  return sum;
}

const isSystem = (view: View, id: SystemFolderId, accountId?: number) =>
  view.kind === "system" && view.id === id && view.accountId === accountId;

export function sidebarModel(input: SidebarInput): SidebarModel {
  const { view, folderCounts } = input;
  const counts = inboxCounts(input.inboxCache ?? []);

  const top: NavEntry[] = [
    { key: "arrivals", label: "Arrivals", icon: PlaneLanding, iconClass: "text-accent", count: countOrNone(counts.unread), active: isArrivals(view), view: { kind: "inbox" } },
    { key: "inbox", label: "Inbox", icon: Inbox, active: view.kind === "mailbox", view: { kind: "mailbox" } },
  ];

  const system = (id: SystemFolderId, key: string, accountId?: number): NavEntry => {
    const icon = systemFolders.find((s) => s.id === id)!.icon;
    const name = systemFolderNames[id];
    const target: View = accountId === undefined ? { kind: "system", id, name } : { kind: "system", id, name, accountId };
    return {
      key,
      label: name,
      icon,
      count: id === "SPAM" ? countOrNone(spamCount(folderCounts, accountId)) : undefined,
      active: isSystem(view, id, accountId),
      view: target,
    };
  };

  const mail: NavEntry[] = [
    { key: "starred", label: "Starred", icon: Star, active: view.kind === "starred", view: { kind: "starred" } },
    system("SENT", "sent"),
    { key: "snoozed", label: "Snoozed", icon: Clock, count: countOrNone(input.snoozedCount), active: view.kind === "snoozed", view: { kind: "snoozed" } },
    system("DRAFT", "DRAFT"),
    system("SPAM", "SPAM"),
    system("TRASH", "TRASH"),
  ];

  const categoryActive = (id: string) => view.kind === "category" && view.id === id && !view.inArrivals;
  const builtIn: CategoryEntry[] = builtInCategories
    .filter((c) => (counts.byCategory.get(c.id)?.threads ?? 0) > 0)
    .map((c) => ({
      key: c.id,
      label: c.label,
      icon: builtInCategoryIcons[c.id] ?? Tag,
      iconClass: categoryIconClass,
      count: countOrNone(counts.byCategory.get(c.id)?.unread),
      active: categoryActive(c.id),
      view: { kind: "category", id: c.id },
      custom: null,
    }));
  const custom: CategoryEntry[] = input.aiSort
    ? input.categories.map((c) => ({
        key: c.id,
        label: c.name,
        icon: folderIcon(c.icon),
        iconClass: categoryIconClass,
        count: countOrNone(counts.byCategory.get(c.id)?.unread),
        active: categoryActive(c.id),
        view: { kind: "category", id: c.id },
        custom: c,
      }))
    : [];
  const smart: SmartEntry[] = input.smartFolders.map((f) => ({
    key: `smart-${f.id}`,
    label: f.name,
    icon: folderIcon(f.icon),
    iconClass: smartFolderIconClass,
    active: view.kind === "smart" && view.id === f.id,
    view: { kind: "smart", id: f.id, name: f.name, query: f.query },
    smart: f,
  }));
  const viewsUnread = [...builtIn, ...custom].reduce((sum, e) => sum + (e.count ?? 0), 0);

  const several = input.accounts.length > 1;
  const accountSections: AccountSection[] = shownAccounts(input.accounts, input.folders, input.accountFilter, view).map(
    (account) => {
      const own = account.pseudo ? input.folders : input.folders.filter((f) => f.accountId === account.id);
      const foldKey = (f: Folder) => `${f.accountId}:${f.id}`;
      const entryOf = (row: FolderTreeRow): FolderEntry => {
        const folded = row.hasChildren && input.foldedFolders.has(foldKey(row.folder));
        return {
          key: row.folder.id,
          label: row.leaf,
          icon: FolderGlyph,
          count: countOrNone(folderNodeCount(row, folderCounts, folded)),
          active: view.kind === "label" && view.id === row.folder.id,
          view: { kind: "label", id: row.folder.id, name: row.leaf },
          row,
          foldKey: foldKey(row.folder),
          folded,
          ownCount: folderCounts[folderCountKey(row.folder.accountId, row.folder.id)] ?? 0,
        };
      };
      const rows = buildFolderTree(own, (f) => input.foldedFolders.has(foldKey(f)));
      const hidden = input.collapsedFolders.has(account.id);
      const hiddenCount = own.reduce((sum, f) => sum + (folderCounts[folderCountKey(f.accountId, f.id)] ?? 0), 0);
      // The switch menu lists every folder flat, under its full name.
      const leafOf = new Map(buildFolderTree(own, () => false).map((r) => [r.folder, r.leaf]));
      const allFolders: NavEntry[] = own.map((f) => ({
        key: f.id,
        label: f.name,
        icon: FolderGlyph,
        count: countOrNone(folderCounts[folderCountKey(f.accountId, f.id)]),
        active: view.kind === "label" && view.id === f.id,
        view: { kind: "label", id: f.id, name: leafOf.get(f) ?? f.name },
      }));
      return {
        key: accountSectionKey(account.id),
        account,
        hidden,
        hiddenCount,
        inbox:
          several && !account.pseudo
            ? {
                key: "inbox",
                label: "Inbox",
                icon: Inbox,
                count: countOrNone(counts.unreadByAccount.get(account.id)),
                active: view.kind === "account" && view.accountId === account.id,
                view: { kind: "account", accountId: account.id },
              }
            : null,
        system:
          several && !account.pseudo
            ? [system("SENT", "sent", account.id), system("DRAFT", "draft", account.id), system("SPAM", "spam", account.id), system("TRASH", "trash", account.id)]
            : [],
        folders: rows.map(entryOf),
        allFolders,
      };
    },
  );

  const viewsShown = input.aiSort || input.smartFolders.length > 0;
  const natural: SectionKey[] = ["mail", ...(viewsShown ? ["views"] : []), ...accountSections.map((s) => s.key)];
  return {
    top,
    mail,
    views: { shown: viewsShown, builtIn, custom, smart, unread: viewsUnread },
    accounts: accountSections,
    order: orderSections(natural, input.sectionOrder),
  };
}

export interface SwitchItem {
  key: string;
  label: string;
  icon: LucideIcon;
  count?: number;
  active?: boolean;
  onSelect: () => void;
}

export interface SwitchSection {
  key: string;
  title?: string;
  items: SwitchItem[];
}

// The header menu's sections: the same places, flattened.
export function switchSections(model: SidebarModel, onSelect: (view: View) => void): SwitchSection[] {
  const item = (e: NavEntry): SwitchItem => ({
    key: e.key,
    label: e.label,
    icon: e.icon,
    count: e.count,
    active: e.active,
    onSelect: () => onSelect(e.view),
  });
  const sections: SwitchSection[] = [
    { key: "top", items: model.top.map(item) },
    { key: "mail", title: "Mail", items: model.mail.map(item) },
    {
      key: "views",
      title: "Views",
      items: model.views.shown ? [...model.views.builtIn, ...model.views.custom, ...model.views.smart].map(item) : [],
    },
  ];
  const byKey = new Map(model.accounts.map((s) => [s.key, s]));
  for (const key of model.order) {
    const section = byKey.get(key);
    if (!section) continue;
    sections.push({
      key: `account-${section.account.id}`,
      title: section.account.name,
      items: [...(section.inbox ? [section.inbox] : []), ...section.system, ...section.allFolders].map(item),
    });
  }
  return sections;
}
