// The invitation notices of the notice stack: scans when the connection comes
// up, every three minutes, when the window gains focus and when new mail is
// looked for.
import { useEffect, useState } from "react";
import { CalendarPlus } from "lucide-react";
import { sidecar } from "../core/sidecar";
import { appInBackground, mutedNotificationAccounts, sendDesktopNotification } from "../settings/notifications";
import { calendarColour, calendarKey } from "./calendarColours";
import type { CalendarEvent } from "./events";
import { eventTime } from "./eventTime";
import {
  dismissInvite,
  inviteLine,
  inviteNotificationText,
  readKnownInvites,
  updateKnownInvites,
  writeKnownInvites,
  type InvitationScan,
} from "./inviteNotices";
import { onLookForNew } from "./lookForNew";
import { NoticeCard, type NoticeEntry } from "./NoticeCard";

const scanEveryMs = 180_000;

export function useInvitationNotices({ on, onOpen }: { on: boolean; onOpen: (startMs: number) => void }): NoticeEntry[] {
  const [shown, setShown] = useState<CalendarEvent[]>([]);

  useEffect(() => {
    setShown([]);
    if (!on) return;
    let live = true;
    const scan = () => {
      sidecar.call<InvitationScan>("calendar.invites").then(
        (answer) => {
          if (!live) return;
          const now = Date.now();
          const update = updateKnownInvites(readKnownInvites(), answer, now, mutedNotificationAccounts());
          writeKnownInvites(update.known);
          setShown(update.show);
          if (update.tell.length > 0 && appInBackground()) void sendDesktopNotification(inviteNotificationText(update.tell));
        },
        () => {},
      );
    };
    let connected = false;
    const stopConn = sidecar.subscribe((snapshot) => {
      const now = snapshot.conn === "connected";
      if (now && !connected) scan();
      connected = now;
    });
    const timer = setInterval(scan, scanEveryMs);
    window.addEventListener("focus", scan);
    const stopLooking = onLookForNew(scan);
    return () => {
      live = false;
      stopConn();
      clearInterval(timer);
      window.removeEventListener("focus", scan);
      stopLooking();
    };
  }, [on]);

  return shown.map((event) => {
    const dismiss = () => {
      dismissInvite(event.uid);
      setShown((list) => list.filter((e) => e.uid !== event.uid));
    };
    const organizer = event.organizer ? `Invitation from ${event.organizer}. ` : "";
    return {
      key: event.uid,
      waits: false,
      card: (
        <NoticeCard
          icon={CalendarPlus}
          colour={calendarColour(calendarKey(event.accountId, event.calendar))}
          label={`Invitation: ${event.title}`}
          title={event.title || "No title"}
          line={inviteLine(event)}
          openTitle={`${organizer}Show in the calendar`}
          onOpen={() => {
            onOpen(eventTime(event.start, event.allDay));
            dismiss();
          }}
          onClose={dismiss}
        />
      ),
    };
  });
}
