// The page of the reminder window: one card, with its meeting link, a way
// into the application and a way to dismiss it. It never uses the sidecar.
import { useEffect } from "react";
import { closedRemindersRecord } from "../core/preferences";
import { formatClock } from "../core/dates";
import type { ReminderCard } from "./reminderCard";
import { joinFromReminder, reminderWindowCommand } from "./reminderWindowCommands";

const tickMs = 15_000;
const cardLingerMs = 10 * 60_000;

export function ReminderWindow({ card }: { card: ReminderCard }) {
  useEffect(() => {
    const expires = Math.min(card.end, card.start + cardLingerMs);
    const timer = setInterval(() => {
      if (Date.now() >= expires) reminderWindowCommand("close_reminder");
    }, tickMs);
    return () => clearInterval(timer);
  }, [card.end, card.start]);

  const dismiss = () => {
    closedRemindersRecord.remember([card.key], Date.now());
    reminderWindowCommand("close_reminder");
  };

  return (
    <div className="fixed inset-0 p-4">
      <div className="anim-reminder-in flex h-full overflow-hidden rounded-xl border border-line bg-elevated text-ink">
        <div className="w-[3px] shrink-0" style={{ background: card.colour }} />
        <button
          type="button"
          title="Open Quillpost"
          className="flex min-w-0 flex-1 flex-col justify-center px-3 text-left"
          onClick={() => reminderWindowCommand("reminder_open_app")}
        >
          <span className="truncate text-sm font-medium">{card.title}</span>
          <span className="truncate text-xs text-muted">
            {formatClock(card.start)}–{formatClock(card.end)}
            {card.place ? ` · ${card.place}` : ""}
          </span>
        </button>
        {card.url ? (
          <button type="button" className="px-2 text-sm font-medium text-accent" onClick={() => joinFromReminder(card.url!, dismiss)}>
            Join
          </button>
        ) : null}
        <button type="button" className="px-3 text-sm text-muted" onClick={dismiss}>
          Dismiss
        </button>
      </div>
    </div>
  );
}
