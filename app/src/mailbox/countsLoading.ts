// Asking the sidecar for the folder counts: at once, or once things settle
// after a change (2500 ms after the last call).
import { listFolderUnread } from "./api";
import { folderCountsFrom } from "./folderCounts";
import type { Mailbox } from "./model/Mailbox";

export const folderCountsDelayMs = 2_500;

export function loadFolderCounts(box: Mailbox): Promise<void> {
  return box.answer(listFolderUnread(), (list) => box.counts.setFolderCounts(folderCountsFrom(list)));
}

export function refreshFolderCounts(box: Mailbox): void {
  box.setTimer("folderCounts", () => void loadFolderCounts(box), folderCountsDelayMs);
}
