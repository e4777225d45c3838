// The pill switches of the list headers: unread only, attachments only.
import { Paperclip } from "lucide-react";

export interface ToggleProps {
  on: boolean;
  onChange: (on: boolean) => void;
}

const pill = "flex items-center gap-1.5 rounded-full border border-line px-2.5 py-0.5 text-xs";

export function UnreadOnlyToggle({ on, onChange }: ToggleProps) {
  return (
    <button
      type="button"
      aria-pressed={on}
      title={on ? "Showing unread mail only" : "Show unread mail only"}
      className={`${pill} ${on ? "text-ink" : "text-muted hover:text-ink"}`}
      onClick={() => onChange(!on)}
    >
      <span aria-hidden className={`h-1.5 w-1.5 rounded-full border border-accent ${on ? "bg-accent" : ""}`} />
      Unread
    </button>
  );
}

// The text shows only when the header is at least 26rem wide (a container query of the header).
export function AttachmentsOnlyToggle({ on, onChange }: ToggleProps) {
  return (
    <button
      type="button"
      aria-pressed={on}
      aria-label="Attachments"
      title={on ? "Showing mail with attachments only" : "Show mail with attachments only"}
      className={`${pill} ${on ? "text-ink" : "text-muted hover:text-ink"}`}
      onClick={() => onChange(!on)}
    >
      <Paperclip size={12} className={on ? "text-accent" : ""} aria-hidden />
      <span className="hidden @min-[26rem]:inline">Attachments</span>
    </button>
  );
}
