// The composer in its pane, the bar at the bottom right while it is
// minimised, and the countdown of a message about to be sent.
import { lazy, Suspense } from "react";
import { ChevronUp, X } from "lucide-react";
import { composeTitles } from "../../composer/composeTitles";
import { IconButton } from "../../core/IconButton";
import type { AccountInfo } from "../api";
import { placeComposerByDrag } from "./composerDrag";
import { addsSignature, isDocked } from "./composerWindow";
import type { ComposerControls } from "./useComposerHost";

const ComposerLazy = lazy(() => import("../../composer/Composer"));

export interface ComposerPaneProps {
  controls: ComposerControls;
  accounts: readonly AccountInfo[];
  threadOpen: boolean;
  narrow: boolean;
  composeFraction: number;
}

export function ComposerPane({ controls, accounts, threadOpen, narrow, composeFraction }: ComposerPaneProps) {
  const { host, window: w } = controls;
  if (!w) return null;
  // A forward or a message sent again is never a draft: it has "Cancel".
  const draftable = w.mode !== "forward" && w.mode !== "again";
  return (
    <Suspense fallback={<p className="flex h-full items-center justify-center text-sm text-muted">Loading composer…</p>}>
      <ComposerLazy
        key={w.openId}
        mode={w.mode}
        threadId={w.threadId}
        messageId={w.messageId}
        initial={w.initial}
        accounts={accounts}
        onSend={(mail) => host.sendWithCountdown(mail)}
        onClose={draftable ? () => host.closeComposer() : () => host.cancelComposer()}
        onDiscard={draftable ? () => host.discardComposer() : undefined}
        snapshotRef={host.snapshotRef}
        addSignature={addsSignature(w)}
        minimized={w.size === "min"}
        onMinimize={() => host.minimiseComposer()}
        onDock={narrow ? undefined : () => host.dockComposer()}
        docked={isDocked(w, threadOpen)}
        dockBeside={threadOpen ? "email" : "list"}
        onHeaderDrag={
          narrow ? undefined : (event) => placeComposerByDrag(event, { threadOpen, composeFraction, onPlace: (zone) => host.placeComposer(zone) })
        }
        notice={w.notice}
        onOpened={(first) => host.opened(w.openId, first)}
      />
    </Suspense>
  );
}

// The minimised composer: a bar at the bottom right.
export function MinimisedComposerBar({ controls }: { controls: ComposerControls }) {
  const { host, window: w } = controls;
  if (w?.size !== "min") return null;
  return (
    <div
      role="group"
      aria-label="Minimised message"
      className="anim-toast-in fixed right-4 bottom-4 z-40 flex w-72 items-center gap-1 rounded-lg border border-line bg-elevated py-1 pr-1 pl-3 shadow-xl"
    >
      <button type="button" className="min-w-0 flex-1 truncate text-left text-sm font-medium text-ink" title="Open" onClick={() => host.restoreComposer()}>
        {w.minTitle || composeTitles[w.mode]}
      </button>
      <IconButton label="Open" icon={ChevronUp} onClick={() => host.restoreComposer()} />
      <IconButton label="Close and keep in Drafts" icon={X} onClick={() => host.closeComposer()} />
    </div>
  );
}

// "Sending reply in 12s", in the toast's place, with its Undo.
export function SendCountdownView({ controls }: { controls: ComposerControls }) {
  const { countdown, host } = controls;
  if (!countdown) return null;
  return (
    <div className="pointer-events-none fixed inset-x-0 bottom-5 z-40 flex justify-center px-4">
      <div
        role="status"
        className="anim-toast-in pointer-events-auto flex max-w-[32rem] items-center gap-3 rounded-lg border border-line bg-elevated px-4 py-2 text-sm text-ink shadow-xl"
      >
        <span className="min-w-0 truncate">
          Sending {countdown.label} in {countdown.seconds}s
        </span>
        <button
          type="button"
          className="shrink-0 rounded-md px-1.5 py-0.5 text-sm font-semibold text-accent hover:bg-hover"
          onClick={() => host.undoSend()}
        >
          Undo
        </button>
      </div>
    </div>
  );
}
