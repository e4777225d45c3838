// The frame of every larger modal dialog: a darkened page and one panel whose
// look the caller chooses. Always open; the caller mounts it to show it.
// Escape, a press outside the panel, the focus trap, the inert page and the
// focus return all come from the dialog library.
import type { ReactNode } from "react";
import { Dialog, DialogBackdrop, DialogPanel } from "@headlessui/react";

export interface OverlayProps {
  onClose: () => void;
  // Accessible name of the dialog.
  label?: string;
  panelClassName?: string;
  // A top-padding class ("pt-[12vh]") that places the panel at the top, or "center".
  top?: string;
  // The stacking-layer class of the whole dialog.
  z?: string;
  children?: ReactNode;
}

export function Overlay({ onClose, label, panelClassName = "", top = "pt-[12vh]", z = "z-50", children }: OverlayProps) {
  const centred = top === "center";
  return (
    <Dialog open onClose={onClose} className={`relative ${z}`} aria-label={label}>
      <DialogBackdrop className="anim-overlay-in fixed inset-0 bg-black/40" />
      <div className={`fixed inset-0 flex justify-center px-6 ${centred ? "items-center" : `items-start ${top}`}`}>
        <DialogPanel className={`anim-overlay-in ${panelClassName}`}>{children}</DialogPanel>
      </div>
    </Dialog>
  );
}

export default Overlay;
