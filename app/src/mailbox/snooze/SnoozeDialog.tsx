// The snooze picker for the threads being snoozed.
import { Suspense } from "react";
import { snoozeThreads } from "../actions/snooze";
import { SnoozePickerLazy } from "../lazyParts";
import type { Mailbox } from "../model/Mailbox";

export function SnoozeDialog({ box, ids, onClose }: { box: Mailbox; ids: string[]; onClose: () => void }) {
  return (
    <Suspense fallback={null}>
      <SnoozePickerLazy count={ids.length} onPick={(moment) => snoozeThreads(box, ids, moment)} onClose={onClose} />
    </Suspense>
  );
}
