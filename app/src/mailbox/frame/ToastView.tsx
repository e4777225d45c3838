// The one toast, centred at the bottom of the window.
import type { Toast } from "../model/notices";

export function ToastView({ toast, onDone }: { toast: Toast | null; onDone: () => void }) {
  if (!toast) return null;
  return (
    <div className="pointer-events-none fixed inset-x-0 bottom-5 z-40 flex justify-center px-4">
      <div
        key={toast.text}
        role="status"
        className="anim-toast-in pointer-events-auto flex max-w-[32rem] items-center gap-3 rounded-lg border border-line bg-elevated px-4 py-2 text-sm text-ink shadow-xl"
      >
        <span className="min-w-0 truncate">{toast.text}</span>
        {toast.action && (
          <button
            type="button"
            className="shrink-0 rounded-md px-1.5 py-0.5 text-sm font-semibold text-accent hover:bg-hover"
            onClick={() => {
              // Gone first: the action may show a toast of its own ("Undone").
              onDone();
              toast.action!.run();
            }}
          >
            {toast.action.label}
          </button>
        )}
      </div>
    </div>
  );
}
