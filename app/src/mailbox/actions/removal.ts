// Archiving and deleting one thread of the list. The thread leaves the list
// at once and the selection moves on to the thread that followed it.
// (The undo window that holds the sidecar call back comes with the thread
// actions; until then the call goes out at once.)
import { errorText } from "../../core/shell";
import { archiveThread, trashThread } from "../api";
import { commitThreads, updateThreads } from "../commitThreads";
import { refreshFolderCounts } from "../countsLoading";
import { reloadView } from "../loading";
import type { Mailbox } from "../model/Mailbox";

function removeThreadAt(box: Mailbox, index: number, send: (threadId: string) => Promise<unknown>): void {
  const { shown, view, hiddenThreadIds } = box.list.getState();
  const thread = shown[index];
  if (!thread) return;
  const n = shown.length;
  box.counts.adjust(view, [thread], "leave");
  const selected = n <= 1 ? -1 : Math.min(index, n - 2);
  const after = shown.filter((t) => t.id !== thread.id);
  commitThreads(box, {
    list: { hiddenThreadIds: new Set(hiddenThreadIds).add(thread.id) },
    selection: { selected, anchor: { index: selected, id: selected >= 0 ? (after[selected]?.id ?? null) : null } },
  });
  const unhide = () => {
    const rest = new Set(box.list.getState().hiddenThreadIds);
    rest.delete(thread.id);
    commitThreads(box, { list: { hiddenThreadIds: rest } });
  };
  send(thread.id).then(
    () => {
      refreshFolderCounts(box);
      updateThreads(box, (list) => list.filter((t) => t.id !== thread.id));
      unhide();
    },
    (err: unknown) => {
      box.notices.showError(errorText(err));
      box.counts.adjust(box.list.getState().view, [thread], "leave", -1);
      unhide();
      reloadView(box);
    },
  );
}

export function archiveThreadAt(box: Mailbox, index: number): void {
  removeThreadAt(box, index, archiveThread);
}

export function trashThreadAt(box: Mailbox, index: number): void {
  removeThreadAt(box, index, trashThread);
}
