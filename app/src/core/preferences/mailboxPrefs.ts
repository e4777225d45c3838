// Stores of the mailbox screen: filters, sidebar folds and order, pane layout,
// list row flags and the dock badge.
import { createStore, defaultOffStore, defaultOnStore, isRecord, jsonStore, numberList, textList } from "./store";

// The account whose mail is shown, or null for all accounts.
export const accountFilterStore = createStore<number | null>({
  key: "quillpost.accountFilter",
  read: (text) => {
    if (text === null || !/^\d+$/.test(text)) return null;
    const id = Number(text);
    return Number.isSafeInteger(id) && id > 0 ? id : null;
  },
  write: (id) => (id === null ? null : String(id)),
});

// Folded sidebar sections ("mail", "views").
export const collapsedSectionsStore = jsonStore<string[]>("quillpost.collapsedSections", textList);

// The sidebar sections in the user's order; empty for the natural order.
export const sectionOrderStore = jsonStore<string[]>("quillpost.sectionOrder", textList);

// Accounts whose folder lists are hidden.
export const collapsedFoldersStore = jsonStore<number[]>("quillpost.collapsedFolders", numberList);

// Folded parent folders, each "<account id>:<folder id>".
export const foldedFoldersStore = jsonStore<string[]>("quillpost.foldedFolders", textList);

export type RailMode = "full" | "icons" | "hidden";

export interface LayoutPrefs {
  foldersWidth: number;
  listFraction: number;
  composeFraction: number;
  railMode: RailMode;
}

export const defaultLayout: LayoutPrefs = { foldersWidth: 190, listFraction: 0.5, composeFraction: 0.5, railMode: "full" };

function finite(value: unknown, fallback: number): number {
  return typeof value === "number" && Number.isFinite(value) ? value : fallback;
}

export const layoutStore = jsonStore<LayoutPrefs>("quillpost.layout", (stored) => {
  if (!isRecord(stored)) return { ...defaultLayout };
  const rail = stored.railMode;
  const railMode: RailMode =
    rail === "full" || rail === "icons" || rail === "hidden" ? rail : stored.foldersCollapsed === true ? "hidden" : "full";
  return {
    foldersWidth: finite(stored.foldersWidth, defaultLayout.foldersWidth),
    listFraction: finite(stored.listFraction, defaultLayout.listFraction),
    composeFraction: finite(stored.composeFraction, defaultLayout.composeFraction),
    railMode,
  };
});

// The day panel is pinned open.
export const dayPanelStore = defaultOffStore("quillpost.dayPanel");

export type DockBadge = "count" | "dot" | "off";

export const dockBadgeStore = createStore<DockBadge>({
  key: "quillpost.dockBadge",
  read: (text) => (text === "dot" ? "dot" : text === "0" ? "off" : "count"),
  write: (badge) => (badge === "dot" ? "dot" : badge === "off" ? "0" : "1"),
});

export interface RowPrefs {
  labels: boolean;
  account: boolean;
  lines: boolean;
  conversation: boolean;
}

export const rowPrefsStore = jsonStore<RowPrefs>("quillpost.rowPrefs", (stored) => {
  const r = isRecord(stored) ? stored : {};
  return {
    labels: r.labels !== false,
    account: r.account !== false,
    lines: r.lines === true,
    conversation: r.conversation === true,
  };
});

export const unreadOnlyStore = defaultOffStore("quillpost.unreadOnly");
export const viewsUnreadOnlyStore = defaultOnStore("quillpost.viewsUnreadOnly");
export const railHoverExpandStore = defaultOnStore("quillpost.railHoverExpand");
