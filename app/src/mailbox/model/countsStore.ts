// The counts the rail shows beside the inbox's own: unread mail per folder and
// the number of snoozed threads.
import type { ThreadSummary } from "../api";
import { adjustedFolderCounts, type CountChange, type FolderCounts } from "../folderCounts";
import type { View } from "../views";
import { Store } from "./store";

export interface CountsState {
  folderCounts: FolderCounts;
  // Null until `snoozes.list` first answered.
  snoozedCount: number | null;
}

export const initialCounts = (): CountsState => ({ folderCounts: {}, snoozedCount: null });

export class CountsStore extends Store<CountsState> {
  constructor() {
    super(initialCounts());
  }

  setFolderCounts(folderCounts: FolderCounts): void {
    if (folderCounts !== this.getState().folderCounts) this.patch({ folderCounts });
  }

  // What an action does to the counts before the sidecar answers (sign -1 undoes it).
  adjust(view: View, threads: readonly ThreadSummary[], change: CountChange, sign: 1 | -1 = 1): void {
    this.setFolderCounts(adjustedFolderCounts(this.getState().folderCounts, view, threads, change, sign));
  }

  setSnoozedCount(snoozedCount: number): void {
    this.patch({ snoozedCount });
  }
}
