// The translation of a selected passage, in a small dialog next to it.
import { useEffect, useRef } from "react";
import { createPortal } from "react-dom";
import { Loader2 } from "lucide-react";
import { copyPlainText } from "./frames";
import type { TranslationPopoverState } from "./frameTranslation";
import { translateTarget, useTranslateTarget } from "./translation";

const popoverWidth = 360;
const margin = 8;

// Kept inside the window: at most its width less the margins, never off its right or bottom edge.
export function placeTranslationPopover(x: number, y: number, viewport: { width: number; height: number }) {
  return {
    left: Math.max(margin, Math.min(x, viewport.width - popoverWidth - margin)),
    top: Math.min(y, viewport.height - 120),
    width: Math.min(popoverWidth, viewport.width - 2 * margin),
  };
}

export function TranslationPopover({ popover, onClose }: { popover: TranslationPopoverState; onClose: () => void }) {
  const chosen = useTranslateTarget();
  const target = translateTarget(chosen);
  const box = useRef<HTMLDivElement>(null);
  const close = useRef(onClose);
  close.current = onClose;

  useEffect(() => {
    const onPress = (event: MouseEvent) => {
      if (box.current && event.target instanceof Node && box.current.contains(event.target)) return;
      close.current();
    };
    // Escape closes the popover only, not the reader behind it.
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      event.stopPropagation();
      event.stopImmediatePropagation();
      close.current();
    };
    window.addEventListener("mousedown", onPress, true);
    window.addEventListener("keydown", onKey, true);
    return () => {
      window.removeEventListener("mousedown", onPress, true);
      window.removeEventListener("keydown", onKey, true);
    };
  }, []);

  const place = placeTranslationPopover(popover.x, popover.y, { width: window.innerWidth, height: window.innerHeight });
  return createPortal(
    <div
      ref={box}
      role="dialog"
      aria-label="Translation"
      className="fixed rounded-lg border border-line bg-elevated p-3 text-sm shadow-xl"
      style={{ left: place.left, top: place.top, width: place.width, zIndex: 1000 }}
    >
      {popover.phase === "loading" && (
        <p className="flex items-center gap-2 text-muted">
          <Loader2 size={14} aria-hidden className="animate-spin" />
          {`Translating into ${target}…`}
        </p>
      )}
      {popover.phase === "failed" && <p className="text-danger">Translation failed: {popover.message}</p>}
      {popover.phase === "done" && (
        <>
          <p className="mb-1 text-xs text-muted">{popover.same ? `Already in ${target}` : `From ${popover.from}`}</p>
          <p className="max-h-64 overflow-y-auto whitespace-pre-wrap text-ink">{popover.text}</p>
          <div className="mt-2 flex justify-end">
            <button
              type="button"
              className="rounded-md px-2 py-0.5 text-xs font-medium text-ink hover:bg-hover"
              onClick={() => {
                copyPlainText(popover.text);
                onClose();
              }}
            >
              Copy
            </button>
          </div>
        </>
      )}
    </div>,
    document.body,
  );
}
