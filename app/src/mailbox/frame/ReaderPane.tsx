// The reader in its pane, for the open thread: a new reader for each thread,
// loaded on first use.
import { memo, Suspense, useDeferredValue, useMemo } from "react";
import type { InvitationInfo } from "../../calendar/invitation";
import type { ThreadSummary } from "../api";
import { ReaderLazy } from "../lazyParts";

export interface ReaderPaneProps {
  thread: ThreadSummary;
  // Narrow windows: the back control clears the selection.
  onBack?: () => void;
  // Wide windows: the full-view toggle.
  fullView?: boolean;
  onToggleFullView?: () => void;
  onInvite: (invite: InvitationInfo | null) => void;
}

export const ReaderPane = memo(function ReaderPane({ thread, onBack, fullView, onToggleFullView, onInvite }: ReaderPaneProps) {
  // The list paints the new selection first; the reader follows.
  const reading = useDeferredValue(thread);
  // One element while its inputs stay, so the reader is left alone while only the list moves.
  return useMemo(
    () => (
      <Suspense fallback={<p className="p-6 text-sm text-muted">Loading…</p>}>
        <ReaderLazy
          key={reading.id}
          threadId={reading.id}
          refreshKey={`${reading.message_count ?? 0}:${reading.last_message_at ?? 0}:0`}
          onInvite={onInvite}
          onBack={onBack}
          fullView={fullView}
          onToggleFullView={onToggleFullView}
        />
      </Suspense>
    ),
    [reading, onBack, fullView, onToggleFullView, onInvite],
  );
});
