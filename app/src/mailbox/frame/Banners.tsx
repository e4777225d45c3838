// The banners under the header: missing permissions, the re-sort offer's
// place, and the error banner that clears itself.
import type { ReactNode } from "react";
import { RefreshCw, ShieldAlert, TriangleAlert, X } from "lucide-react";

export interface BannersProps {
  canModify: boolean;
  canSend: boolean;
  // Asks for the missing permission again; without it the banner only tells.
  onReconnect?: () => void;
  resortOffer?: ReactNode;
  error: string | null;
  onDismissError: () => void;
}

export function Banners({ canModify, canSend, onReconnect, resortOffer, error, onDismissError }: BannersProps) {
  return (
    <>
      {(!canModify || !canSend) && (
        <div className="mx-4 mb-2 flex items-center gap-2.5 rounded-lg border border-line bg-surface px-3 py-2 text-sm text-ink">
          <ShieldAlert size={15} aria-hidden className="shrink-0 text-warn" />
          <span className="min-w-0 flex-1">Reading, archiving and sending need extra permission.</span>
          {onReconnect && (
            <button
              type="button"
              className="flex h-7 shrink-0 items-center gap-1.5 rounded-md bg-elevated px-2.5 text-xs font-medium text-ink hover:bg-hover"
              onClick={onReconnect}
            >
              <RefreshCw size={12} aria-hidden />
              Reconnect
            </button>
          )}
        </div>
      )}
      {resortOffer}
      {error !== null && (
        <div
          role="alert"
          className="anim-fade-in mx-4 mb-2 flex items-center gap-2.5 rounded-lg border border-[color-mix(in_oklab,var(--danger)_35%,transparent)] bg-[color-mix(in_oklab,var(--danger)_10%,var(--surface))] px-3 py-2 text-sm text-ink"
        >
          <TriangleAlert size={15} aria-hidden className="shrink-0 text-danger" />
          <span className="min-w-0 flex-1 break-words">{error}</span>
          <button
            type="button"
            className="flex size-6 shrink-0 items-center justify-center rounded-md text-muted hover:bg-hover hover:text-ink"
            title="Dismiss"
            aria-label="Dismiss"
            onClick={onDismissError}
          >
            <X size={14} aria-hidden />
          </button>
        </div>
      )}
    </>
  );
}
