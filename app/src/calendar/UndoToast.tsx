// The countdown of a change that can still be taken back, at the bottom
// centre of the window: a new event waiting to be sent, or an event moved by
// dragging.
export interface UndoToastProps {
  seconds: number;
  text?: string;
  onUndo?: () => void;
}

export function UndoToast({ seconds, text, onUndo }: UndoToastProps) {
  return (
    <div className="pointer-events-none fixed inset-x-0 bottom-5 z-50 flex justify-center px-4">
      <div
        role="status"
        className="anim-toast-in pointer-events-auto flex max-w-[32rem] items-center gap-3 rounded-lg border border-line bg-elevated px-4 py-2 text-sm text-ink shadow-xl"
      >
        <span className="min-w-0 truncate tabular-nums">{text ?? `Adding the event in ${seconds}s`}</span>
        {onUndo && (
          <button
            type="button"
            className="shrink-0 rounded-md px-1.5 py-0.5 text-sm font-semibold text-accent hover:bg-hover"
            onClick={onUndo}
          >
            Undo
          </button>
        )}
      </div>
    </div>
  );
}
