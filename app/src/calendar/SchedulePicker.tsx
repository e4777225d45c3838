// The share-free-times dialog the composer opens from its slash menu. It hands
// its result back through one of the insert callbacks, or closes.
import { Dialog, DialogBackdrop, DialogPanel, DialogTitle } from "@headlessui/react";
import type { TimeButtonsCard } from "./pickTime";

export interface SchedulePickerProps {
  accountId: number | null;
  provider: string;
  subject: string;
  onClose: () => void;
  // Plain text to put into the message (used when no pick-a-time service is set up).
  onInsert: (content: string) => void;
  onInsertLink: (url: string) => void;
  onInsertButtons: (card: TimeButtonsCard) => void;
}

export function SchedulePicker({ onClose }: SchedulePickerProps) {
  return (
    <Dialog open onClose={onClose} className="relative z-60">
      <DialogBackdrop className="anim-overlay-in fixed inset-0 bg-black/40" />
      <div className="fixed inset-0 flex items-start justify-center px-6 pt-[18vh]">
        <DialogPanel className="anim-overlay-in w-full max-w-[24rem] rounded-xl border border-line bg-elevated p-5 text-ink shadow-2xl">
          <DialogTitle className="text-[15px] font-semibold">Share free times</DialogTitle>
          <div className="mt-5 flex justify-end">
            <button type="button" className="rounded-md px-3 py-1.5 text-[13px] text-muted hover:bg-hover hover:text-ink" onClick={onClose}>
              Close
            </button>
          </div>
        </DialogPanel>
      </div>
    </Dialog>
  );
}

export default SchedulePicker;
