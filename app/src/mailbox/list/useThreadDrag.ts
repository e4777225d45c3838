// Dragging rows onto the rail: a folder takes them (when they all belong to
// its account), "Arrivals" takes them back from the folder shown. The dragged
// ids live in memory for one drag, so a drop from outside the list does nothing.
import { useCallback, useRef, useState, type DragEvent } from "react";
import { moveThreads, moveThreadsToInbox } from "../actions/removal";
import type { ThreadSummary } from "../api";
import type { Mailbox } from "../model/Mailbox";

export const pillOffset = { x: 14, y: 8 };

export function pillText(n: number): string {
  return n === 1 ? "1 conversation" : `${n} conversations`;
}

// The ids a drag carries: every checked thread when the row is checked, else the row alone.
export function draggedIds(rowId: string, checked: ReadonlySet<string>): string[] {
  return checked.has(rowId) ? [...checked] : [rowId];
}

// The drag image: a pill with the count, built off-screen and removed once the drag has started.
function dragPill(doc: Document, text: string): HTMLElement {
  const pill = doc.createElement("div");
  pill.textContent = text;
  Object.assign(pill.style, {
    position: "fixed",
    top: "-1000px",
    left: "-1000px",
    fontSize: "12px",
    fontWeight: "500",
    padding: "6px 12px",
    borderRadius: "9999px",
    background: "var(--elevated)",
    color: "var(--ink)",
    border: "1px solid var(--line)",
    boxShadow: "0 6px 16px rgba(0,0,0,0.35)",
    whiteSpace: "nowrap",
  });
  doc.body.appendChild(pill);
  return pill;
}

export function useThreadDrag(box: Mailbox) {
  const [dragged, setDragged] = useState<readonly string[]>([]);
  const ids = useRef<readonly string[]>([]);

  const dragThreads = useCallback(
    (event: DragEvent, threadId: string) => {
      const list = draggedIds(threadId, box.selection.getState().checked.ids);
      ids.current = list;
      setDragged(list);
      const transfer = event.dataTransfer;
      transfer.effectAllowed = "move";
      transfer.setData("text/plain", list.join(","));
      const pill = dragPill(document, pillText(list.length));
      transfer.setDragImage?.(pill, -pillOffset.x, -pillOffset.y);
      setTimeout(() => pill.remove(), 0);
    },
    [box],
  );

  const endDrag = useCallback(() => {
    ids.current = [];
    setDragged([]);
  }, []);

  // The dragged threads, as the loaded list holds them.
  const draggedThreads = useCallback((): ThreadSummary[] => {
    const wanted = new Set(ids.current);
    return (box.list.getState().loadedList ?? []).filter((t) => wanted.has(t.id));
  }, [box]);

  // A folder takes the threads only when all of them belong to its account.
  const folderAccepts = useCallback(
    (accountId: number) => ids.current.length > 0 && draggedThreads().every((t) => t.account_id === accountId),
    [draggedThreads],
  );

  const dropOnFolder = useCallback(
    (folderId: string, accountId: number) => {
      const list = [...ids.current];
      const accepted = folderAccepts(accountId);
      endDrag();
      if (accepted) moveThreads(box, list, folderId, accountId);
    },
    [box, endDrag, folderAccepts],
  );

  // Only while a folder view is shown: back from that folder.
  const dropOnArrivals = useCallback(() => {
    const list = [...ids.current];
    endDrag();
    const { view } = box.list.getState();
    if (list.length > 0 && view.kind === "label") moveThreadsToInbox(box, list, view.id);
  }, [box, endDrag]);

  return { dragged, dragThreads, endDrag, folderAccepts, dropOnFolder, dropOnArrivals };
}
