// Above the rows of Arrivals: the follow-ups whose time came without a reply,
// each with a way to the sent message and a way to stop the reminder.
import { BellRing } from "lucide-react";
import { formatListDate } from "../../core/dates";
import type { FollowUpReminder } from "../api";

export interface FollowUpStripProps {
  reminders: readonly FollowUpReminder[];
  onOpen: (threadId: string) => void;
  onDone: (threadId: string) => void;
}

export function FollowUpStrip({ reminders, onOpen, onDone }: FollowUpStripProps) {
  if (reminders.length === 0) return null;
  return (
    <ul aria-label="No reply yet" className="mx-4 mt-2 mb-1 divide-y divide-line rounded-lg border border-line">
      {reminders.map((r) => (
        <li key={r.threadId} className="flex items-center gap-3 px-3 py-2 text-sm">
          <BellRing size={14} aria-hidden className="shrink-0 text-accent" />
          <div className="min-w-0 flex-1">
            <p className="truncate text-ink">{r.subject || "(no subject)"}</p>
            <p className="truncate text-xs text-muted">
              No reply yet · to {r.to || "nobody"} · sent {formatListDate(r.sentAt)}
            </p>
          </div>
          <button type="button" className="shrink-0 rounded-md px-2 py-0.5 text-xs text-muted hover:bg-hover hover:text-ink" onClick={() => onOpen(r.threadId)}>
            Open
          </button>
          <button
            type="button"
            title="Stop reminding me"
            className="shrink-0 rounded-md px-2 py-0.5 text-xs text-muted hover:bg-hover hover:text-ink"
            onClick={() => onDone(r.threadId)}
          >
            Done
          </button>
        </li>
      ))}
    </ul>
  );
}
