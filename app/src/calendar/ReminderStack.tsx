// The main window's reminder cards: today's and tomorrow's events, read every
// two minutes, checked every 15 s for due reminders. A reminder that comes due
// while the program is in the background is raised once outside the page, in
// the shell's reminder window or else as a desktop notification.
import { useEffect, useRef, useState } from "react";
import { formatClock } from "../core/dates";
import { appInBackground, sendDesktopNotification } from "../settings/notifications";
import { calendarRange, loadCalendarEvents } from "./calendarSidecar";
import type { CalendarEvent } from "./events";
import { onLookForNew } from "./lookForNew";
import { meetingProvider } from "./meetingLinks";
import {
  closedReminderKeys,
  closeReminderWindow,
  dueReminders,
  firedReminderKeys,
  markReminderClosed,
  markRemindersFired,
  reminderCardOf,
  reminderCountdownText,
  showReminderWindow,
  type ReminderCard,
} from "./reminderCard";
import { ReminderCardView } from "./ReminderCardView";

const fetchEveryMs = 120_000;
const tickMs = 15_000;

// The desktop notification of a reminder the reminder window could not show.
export function reminderNotificationText(card: ReminderCard, now: number): { title: string; body: string } {
  let body = `${reminderCountdownText(card.start, now)} · ${formatClock(card.start)}–${formatClock(card.end)}`;
  if (card.url) body += ` · Join ${meetingProvider(card.url)} in Quillpost`;
  return { title: card.title, body };
}

export function ReminderStack({ onOpen }: { onOpen: (startMs: number) => void }) {
  const [cards, setCards] = useState<ReminderCard[]>([]);
  const [now, setNow] = useState(() => Date.now());
  const [windowKey, setWindowKey] = useState<string | null>(null);
  const events = useRef<CalendarEvent[]>([]);

  useEffect(() => {
    let live = true;
    const tick = () => {
      const t = Date.now();
      setNow(t);
      const list = events.current;
      setCards(dueReminders(list, t, closedReminderKeys(t), "card").map(reminderCardOf));
      const due = dueReminders(list, t, firedReminderKeys(t), "late");
      if (due.length === 0) return;
      markRemindersFired(
        due.map((d) => d.key),
        t,
      );
      if (!appInBackground()) return;
      const card = reminderCardOf(due[due.length - 1]);
      void showReminderWindow(card).then((shown) => {
        if (shown) {
          if (live) setWindowKey(card.key);
        } else void sendDesktopNotification(reminderNotificationText(card, Date.now()));
      });
    };
    const fetch = () => {
      loadCalendarEvents(calendarRange(Date.now(), 2)).then(
        (result) => {
          if (!live) return;
          events.current = result.events;
          tick();
        },
        () => {},
      );
    };
    fetch();
    const fetchTimer = setInterval(fetch, fetchEveryMs);
    const tickTimer = setInterval(tick, tickMs);
    const stopLooking = onLookForNew(fetch);
    return () => {
      live = false;
      clearInterval(fetchTimer);
      clearInterval(tickTimer);
      stopLooking();
    };
  }, []);

  // The reminder window steps aside once the user is back in the main window.
  useEffect(() => {
    if (windowKey === null) return;
    const onFocus = () => {
      closeReminderWindow();
      setWindowKey(null);
    };
    window.addEventListener("focus", onFocus);
    return () => window.removeEventListener("focus", onFocus);
  }, [windowKey]);

  const shown = cards.filter((c) => c.key !== windowKey);
  if (shown.length === 0) return null;
  return (
    <div role="region" aria-label="Event reminders" className="flex w-[360px] flex-col gap-2">
      {shown.map((card) => (
        <ReminderCardView
          key={card.key}
          card={card}
          now={now}
          openTitle="Show in the calendar"
          className="anim-toast-in shadow-lg"
          onOpen={() => onOpen(card.start)}
          onClose={() => {
            markReminderClosed(card.key, Date.now());
            setCards((list) => list.filter((c) => c.key !== card.key));
          }}
        />
      ))}
    </div>
  );
}
