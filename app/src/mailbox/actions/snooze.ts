// Snoozing: the threads leave the list until the chosen time.
import { errorText } from "../../core/shell";
import { snoozeThreadsUntil } from "../api";
import { commitThreads, updateThreads } from "../commitThreads";
import { refreshFolderCounts } from "../countsLoading";
import { loadSnoozed, reloadView } from "../loading";
import type { Mailbox } from "../model/Mailbox";
import { noneChecked, noSelectionAnchor } from "../selection";

export function snoozeThreads(box: Mailbox, ids: readonly string[], untilMs: number): void {
  const set = new Set(ids);
  updateThreads(box, (list) => list.filter((t) => !set.has(t.id)));
  commitThreads(box, { selection: { selected: -1, anchor: noSelectionAnchor, checked: noneChecked } });
  snoozeThreadsUntil([...ids], untilMs)
    .then(
      () => refreshFolderCounts(box),
      (err: unknown) => {
        box.notices.showError(errorText(err));
        reloadView(box);
      },
    )
    .finally(() => void loadSnoozed(box));
}
