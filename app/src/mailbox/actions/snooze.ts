// Snoozing and waking: the threads leave the list until the chosen time, or
// come back now.
import { errorText } from "../../core/shell";
import { snoozeThreadsUntil, unsnoozeThreadsNow } from "../api";
import { updateThreads } from "../commitThreads";
import { refreshFolderCounts } from "../countsLoading";
import { loadSnoozed, reloadView } from "../loading";
import type { Mailbox } from "../model/Mailbox";
import { noneChecked, noSelectionAnchor } from "../selection";

function leaveList(box: Mailbox, ids: readonly string[]): void {
  const set = new Set(ids);
  updateThreads(box, (list) => list.filter((t) => !set.has(t.id)), { selected: -1, anchor: noSelectionAnchor, checked: noneChecked });
}

function sent(box: Mailbox, request: Promise<unknown>, then: () => void): void {
  void box
    .answer(
      request,
      () => refreshFolderCounts(box),
      (err: unknown) => {
        reloadView(box);
        box.notices.showError(errorText(err));
      },
    )
    .finally(() => {
      void loadSnoozed(box);
      then();
    });
}

export function snoozeThreads(box: Mailbox, ids: readonly string[], untilMs: number): void {
  if (ids.length === 0) return;
  leaveList(box, ids);
  sent(box, snoozeThreadsUntil([...ids], untilMs), () => {});
}

// `checkForMail`: the incremental check that brings the woken threads into the inbox.
export function unsnoozeThreads(box: Mailbox, ids: readonly string[], checkForMail: () => void): void {
  if (ids.length === 0) return;
  leaveList(box, ids);
  sent(box, unsnoozeThreadsNow([...ids]), checkForMail);
}
