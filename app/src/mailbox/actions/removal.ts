// Archiving and deleting one thread of the list. The thread leaves the list
// at once and the selection moves on to the thread that followed it.
// (The undo window that holds the sidecar call back comes with the thread
// actions; until then the call goes out at once.)
import { errorText } from "../../core/shell";
import { archiveThread, trashThread } from "../api";
import type { Mailbox } from "../Mailbox";

function removeThreadAt(box: Mailbox, index: number, send: (threadId: string) => Promise<unknown>): void {
  const s = box.getState();
  const thread = s.shown[index];
  if (!thread) return;
  const n = s.shown.length;
  box.adjustFolderCounts([thread], "leave");
  const hidden = new Set(s.hiddenThreadIds).add(thread.id);
  const selected = n <= 1 ? -1 : Math.min(index, n - 2);
  const after = s.shown.filter((t) => t.id !== thread.id);
  box.commit({
    hiddenThreadIds: hidden,
    selected,
    anchor: { index: selected, id: selected >= 0 ? (after[selected]?.id ?? null) : null },
  });
  const unhide = () => {
    const rest = new Set(box.getState().hiddenThreadIds);
    rest.delete(thread.id);
    return rest;
  };
  send(thread.id).then(
    () => {
      box.refreshFolderCounts();
      box.updateThreads((list) => list.filter((t) => t.id !== thread.id));
      box.commit({ hiddenThreadIds: unhide() });
    },
    (err: unknown) => {
      box.showError(errorText(err));
      box.adjustFolderCounts([thread], "leave", -1);
      box.commit({ hiddenThreadIds: unhide() });
      box.reloadView();
    },
  );
}

export function archiveThreadAt(box: Mailbox, index: number): void {
  removeThreadAt(box, index, archiveThread);
}

export function trashThreadAt(box: Mailbox, index: number): void {
  removeThreadAt(box, index, trashThread);
}
