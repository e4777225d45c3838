// The composer in its pane, and the bar at the bottom right while it is minimised.
import { lazy, Suspense } from "react";
import { ChevronUp, X } from "lucide-react";
import { IconButton } from "../../core/IconButton";
import { isDocked } from "./composerWindow";
import type { ComposerWindowControls } from "./useComposerWindow";

const ComposerLazy = lazy(() => import("../../composer/Composer"));

export function ComposerPane({ controls, threadOpen, narrow }: { controls: ComposerWindowControls; threadOpen: boolean; narrow: boolean }) {
  const composer = controls.window;
  if (!composer) return null;
  return (
    <Suspense fallback={<p className="flex h-full items-center justify-center text-sm text-muted">Loading composer…</p>}>
      <ComposerLazy
        key={composer.openId}
        mode={composer.mode}
        docked={isDocked(composer, threadOpen)}
        canDock={!narrow}
        onClose={controls.close}
        onMinimise={controls.minimise}
        onDock={controls.dock}
      />
    </Suspense>
  );
}

// The minimised composer: a bar at the bottom right.
export function ComposerBar({ controls, title = "New message" }: { controls: ComposerWindowControls; title?: string }) {
  if (controls.window?.size !== "min") return null;
  return (
    <div className="anim-toast-in fixed right-4 bottom-4 z-40 flex w-72 items-center gap-1 rounded-lg border border-line bg-elevated py-1 pr-1 pl-3 shadow-xl">
      <button type="button" className="min-w-0 flex-1 truncate text-left text-sm font-medium text-ink" title="Open" onClick={controls.restore}>
        {title}
      </button>
      <IconButton label="Open" onClick={controls.restore}>
        <ChevronUp size={15} aria-hidden />
      </IconButton>
      <IconButton label="Close" onClick={controls.close}>
        <X size={15} aria-hidden />
      </IconButton>
    </div>
  );
}
