// The bulk bar's content while rows are checked: the count and the actions
// on the checked threads, and its overflow menu.
import { useMemo, useState } from "react";
import { pinThreads, starThreads } from "../actions/marks";
import type { ListState } from "../model/listState";
import type { Mailbox } from "../model/Mailbox";
import type { SelectionState } from "../model/selectionState";
import type { CheckedSummary } from "./ListHeader";
import type { ToolbarAction } from "./ToolbarOverflow";

const noBulkActions: ToolbarAction[] = [];

function bulkActions(
  box: Mailbox,
  checked: SelectionState["checked"],
  shown: ListState["shown"],
  onSnooze: (ids: string[]) => void,
): ToolbarAction[] {
  if (checked.ids.size === 0) return noBulkActions;
  const ids = () => [...box.selection.getState().checked.ids];
  const threads = shown.filter((t) => checked.ids.has(t.id));
  const allStarred = threads.every((t) => t.starred === 1);
  const allPinned = threads.every((t) => t.pinned === 1);
  const button = (label: string, run: () => void) => (
    <button type="button" className="rounded-md px-2 py-0.5 text-xs text-muted hover:bg-hover hover:text-ink" onClick={run}>
      {label}
    </button>
  );
  const action = (key: string, label: string, run: () => void): ToolbarAction => ({
    key,
    node: button(label, run),
    item: { label, onClick: run },
  });
  return [
    action("star", allStarred ? "Unstar" : "Star", () => starThreads(box, ids(), !allStarred)),
    action("pin", allPinned ? "Unpin" : "Pin", () => pinThreads(box, ids(), !allPinned)),
    action("snooze", "Snooze", () => onSnooze(ids())),
  ];
}

export function useBulkActions(
  box: Mailbox,
  checked: SelectionState["checked"],
  shown: ListState["shown"],
  onSnooze: (ids: string[]) => void,
) {
  const [menuAt, setMenuAt] = useState<{ x: number; y: number } | null>(null);
  const summary = useMemo<CheckedSummary | null>(
    () =>
      checked.ids.size === 0
        ? null
        : { count: checked.ids.size, shownCount: shown.length, unchecked: shown.some((t) => !checked.ids.has(t.id)) },
    [checked, shown],
  );
  const actions = useMemo(() => bulkActions(box, checked, shown, onSnooze), [box, checked, shown, onSnooze]);
  return { summary, actions, menuAt, setMenuAt };
}
