// The page of the reminder window: one card, with its meeting link, a way
// into the application and a way to close it. It never uses the sidecar.
import { useEffect, useState } from "react";
import { markReminderClosed, type ReminderCard } from "./reminderCard";
import { ReminderCardView } from "./ReminderCardView";
import { reminderWindowCommand, stepBackFromReminder } from "./reminderWindowCommands";

const tickMs = 15_000;
const cardLingerMs = 10 * 60_000;

export function ReminderWindow({ card }: { card: ReminderCard }) {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const expires = Math.min(card.end, card.start + cardLingerMs);
    const timer = setInterval(() => {
      const t = Date.now();
      setNow(t);
      if (t >= expires) reminderWindowCommand("close_reminder");
    }, tickMs);
    return () => clearInterval(timer);
  }, [card.end, card.start]);

  return (
    <div className="fixed inset-0 p-4">
      <ReminderCardView
        card={card}
        now={now}
        openTitle="Open Quillpost"
        className="anim-reminder-in h-full shadow-[0_6px_14px_-4px_rgba(0,0,0,0.35),0_0_0_0.5px_rgba(0,0,0,0.12)]"
        onOpen={() => reminderWindowCommand("reminder_open_app")}
        onClose={() => {
          markReminderClosed(card.key, Date.now());
          reminderWindowCommand("close_reminder");
        }}
        onCopied={stepBackFromReminder}
      />
    </div>
  );
}
