// One reminder card, shared by the main window's stack and the reminder window.
import { Video, X } from "lucide-react";
import { formatClock } from "../core/dates";
import { IconButton } from "../core/IconButton";
import { CopyLinkButton } from "./CopyLinkButton";
import { meetingProvider } from "./meetingLinks";
import { reminderCountdownText, type ReminderCard } from "./reminderCard";
import { joinFromReminder } from "./reminderWindowCommands";

export interface ReminderCardViewProps {
  card: ReminderCard;
  now: number;
  openTitle: string;
  onOpen: () => void;
  onClose: () => void;
  onCopied?: () => void;
  className?: string;
}

export function ReminderCardView({ card, now, openTitle, onOpen, onClose, onCopied, className = "" }: ReminderCardViewProps) {
  const url = typeof card.url === "string" && card.url !== "" ? card.url : null;
  return (
    <div className={`flex overflow-hidden rounded-xl border border-line bg-elevated text-ink ${className}`}>
      <div className="w-[3px] shrink-0" style={{ background: card.colour }} />
      <button type="button" title={openTitle} className="flex min-w-0 flex-1 flex-col justify-center px-3 py-2 text-left" onClick={onOpen}>
        <span className="truncate text-[13px] font-semibold">{card.title || "Busy"}</span>
        <span className="truncate text-xs text-muted">
          <span className="font-medium text-ink">{reminderCountdownText(card.start, now)}</span>
          {` · ${formatClock(card.start)}–${formatClock(card.end)}`}
          {!url && card.place ? ` · ${card.place}` : ""}
        </span>
      </button>
      {url ? (
        <div className="my-2 flex items-center rounded-md bg-ink/5">
          <button
            type="button"
            title={`Join ${meetingProvider(url)}`}
            className="flex h-7 items-center gap-1.5 px-2 text-[13px] font-medium text-accent"
            onClick={() => joinFromReminder(url, onClose)}
          >
            <Video size={14} aria-hidden />
            Join
          </button>
          <div className="h-4 w-px bg-line" />
          <CopyLinkButton url={url} onCopied={onCopied} />
        </div>
      ) : null}
      <div className="flex items-center px-1">
        <IconButton label="Close" icon={X} onClick={onClose} />
      </div>
    </div>
  );
}
