// What the undo key can take back: the one removal still in its undo window,
// and the revert of the last read, star or pin change. Held by the screen's
// model; the thread actions fill and empty it.

// A removal (archive, delete, spam, move) not yet told to the sidecar.
export interface PendingRemoval {
  ids: readonly string[];
  // The view change it was started after (`Mailbox.seq.view`): while no
  // other view has been shown, its threads leave the loaded list for good.
  viewSeq: number;
  // Starts the sidecar call; settles with its answer.
  send: () => Promise<unknown>;
  // Applies the removal's folder-count change again with the opposite sign.
  undoCounts: () => void;
}

export class UndoState {
  pending: PendingRemoval | null = null;
  // The revert of the last recorded change; one level only.
  lastChangeUndo: (() => void) | null = null;
  // Set while a revert runs, so that it records no revert of its own.
  undoing = false;

  reset(): void {
    this.pending = null;
    this.lastChangeUndo = null;
    this.undoing = false;
  }
}
