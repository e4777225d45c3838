// Snoozing: the threads leave the list until the chosen time.
import { errorText } from "../../core/shell";
import { snoozeThreadsUntil } from "../api";
import { noneChecked, noSelectionAnchor } from "../selection";
import type { Mailbox } from "../Mailbox";

export function snoozeThreads(box: Mailbox, ids: readonly string[], untilMs: number): void {
  const set = new Set(ids);
  box.updateThreads((list) => list.filter((t) => !set.has(t.id)));
  box.commit({ selected: -1, anchor: noSelectionAnchor, checked: noneChecked });
  snoozeThreadsUntil([...ids], untilMs)
    .then(
      () => box.refreshFolderCounts(),
      (err: unknown) => {
        box.showError(errorText(err));
        box.reloadView();
      },
    )
    .finally(() => void box.loadSnoozed());
}
