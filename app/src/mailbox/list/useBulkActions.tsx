// The bulk bar's content while rows are checked: the count, the actions on
// the checked threads with the "Move to", "Tag" and "Categorize" drop-downs,
// and its overflow menu.
import { useEffect, useMemo, useRef, useState } from "react";
import { ChevronDown } from "lucide-react";
import type { ContextMenuItem } from "../../core/ContextMenu";
import { shortcutHint } from "../../core/keymap";
import { applyRules } from "../actions/rules";
import { categorizeThreads, muteThreads, tagThreads } from "../actions/filing";
import { markChecked, pinThreads, starThreads } from "../actions/marks";
import { archiveChecked, moveThreads, moveThreadsToInbox, spamThreads, trashChecked } from "../actions/removal";
import { bulkActions, type BulkAction, type DropDownKey } from "../menus/bulkActions";
import type { ListState } from "../model/listState";
import type { Mailbox } from "../model/Mailbox";
import type { PlacesState } from "../model/placesStore";
import type { SelectionState } from "../model/selectionState";
import type { CheckedSummary } from "./ListHeader";
import type { ToolbarAction } from "./ToolbarOverflow";

const noBulkActions: ToolbarAction[] = [];
type OpenDropDowns = Readonly<Record<DropDownKey, boolean>>;
const allClosed: OpenDropDowns = { move: false, tag: false, categorize: false };

export const dropDownMinWidth = 160;
export const dropDownMaxHeight = 256;

const barButton = "flex items-center gap-1 rounded-md px-2 py-0.5 text-xs text-muted hover:bg-hover hover:text-ink";

// The entries under a drop-down's button; a line follows an entry marked so.
function DropDownList({ label, items }: { label: string; items: ContextMenuItem[] }) {
  return (
    <div
      role="menu"
      aria-label={label}
      className="absolute top-full right-0 z-30 mt-1 overflow-y-auto rounded-lg border border-line bg-elevated py-1 shadow-xl"
      style={{ minWidth: dropDownMinWidth, maxHeight: dropDownMaxHeight }}
    >
      {items.length === 0 && <div className="px-3 py-1.5 text-[13px] text-muted">No folders</div>}
      {items.map((item) => (
        <div key={item.label}>
          <button
            type="button"
            role="menuitem"
            className="flex w-full items-center px-3 py-1.5 text-left text-[13px] whitespace-nowrap text-ink hover:bg-hover"
            onClick={item.onClick}
          >
            {item.label}
          </button>
          {item.divider && <div role="separator" className="my-1 h-px bg-line" />}
        </div>
      ))}
    </div>
  );
}

function toolbarAction(a: BulkAction, open: OpenDropDowns, toggle: (key: DropDownKey) => void): ToolbarAction {
  if (a.dropDown) {
    const { key, items } = a.dropDown;
    return {
      key: a.key,
      node: (
        <span className="relative flex">
          <button type="button" className={barButton} aria-haspopup="menu" aria-expanded={open[key]} onClick={() => toggle(key)}>
            {a.bar}
            <ChevronDown size={12} aria-hidden />
          </button>
          {open[key] && <DropDownList label={a.bar} items={items} />}
        </span>
      ),
      item: { label: a.menu, children: items },
    };
  }
  return {
    key: a.key,
    node: (
      <button type="button" className={barButton} title={a.title} onClick={a.run}>
        {a.bar}
      </button>
    ),
    item: { label: a.menu, onClick: a.run },
  };
}

export interface BulkHost {
  // The new-tag prompt for these threads.
  onNewTag: (ids: string[]) => void;
  // The new-view form.
  onNewCategory: () => void;
}

export function useBulkActions(
  box: Mailbox,
  list: Pick<ListState, "shown" | "loadedList" | "view">,
  checked: SelectionState["checked"],
  places: Pick<PlacesState, "folders" | "tags" | "categories" | "ai">,
  host: BulkHost,
) {
  const { shown, loadedList, view } = list;
  const [menuAt, setMenuAt] = useState<{ x: number; y: number } | null>(null);
  const [open, setOpen] = useState<OpenDropDowns>(allClosed);
  const hostRef = useRef(host);
  hostRef.current = host;
  const none = checked.ids.size === 0;

  // Clearing the checked set closes "Move to" and "Tag".
  useEffect(() => {
    if (none) setOpen((o) => (o.move || o.tag ? { ...o, move: false, tag: false } : o));
  }, [none]);

  const summary = useMemo<CheckedSummary | null>(
    () =>
      checked.ids.size === 0
        ? null
        : { count: checked.ids.size, shownCount: shown.length, unchecked: shown.some((t) => !checked.ids.has(t.id)) },
    [checked, shown],
  );

  const actions = useMemo(() => {
    if (none) return noBulkActions;
    const close = (key: DropDownKey) => setOpen((o) => ({ ...o, [key]: false }));
    const checkedThreads = (loadedList ?? []).filter((t) => checked.ids.has(t.id));
    const entries = bulkActions({
      view,
      checkedThreads,
      checkedIds: () => [...box.selection.getState().checked.ids],
      folders: places.folders,
      tags: places.tags,
      categories: places.categories,
      aiSort: places.ai.sort,
      trashHint: shortcutHint("trash"),
      ops: {
        moveToInbox: (ids, from) => moveThreadsToInbox(box, ids, from),
        archive: () => archiveChecked(box),
        trash: () => trashChecked(box),
        spam: (ids) => spamThreads(box, ids),
        mark: (read) => markChecked(box, read),
        star: (ids, on) => starThreads(box, ids, on),
        pin: (ids, on) => pinThreads(box, ids, on),
        mute: (ids, on) => muteThreads(box, ids, on),
        applyRules: (ids) => applyRules(box, ids),
        move: (ids, folderId, accountId) => moveThreads(box, ids, folderId, accountId),
        tag: (ids, name) => {
          close("tag");
          tagThreads(box, ids, name);
        },
        newTag: (ids) => hostRef.current.onNewTag(ids),
        categorize: (ids, category) => {
          close("categorize");
          categorizeThreads(box, ids, category);
        },
        newCategory: () => {
          close("categorize");
          hostRef.current.onNewCategory();
        },
      },
    });
    const toggle = (key: DropDownKey) => setOpen((o) => ({ ...o, [key]: !o[key] }));
    return entries.map((a) => toolbarAction(a, open, toggle));
  }, [box, none, checked, loadedList, view, places.folders, places.tags, places.categories, places.ai.sort, open]);

  // Any drop-down open: Tab belongs to the page.
  const dropDownOpen = open.move || open.tag || open.categorize;
  return { summary, actions, menuAt, setMenuAt, dropDownOpen };
}
