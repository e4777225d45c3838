// The day drawer's state: pinned open ("quillpost.dayPanel"), the invitation
// whose drawer the user closed last, and the day it shows.
import { useCallback, useEffect, useRef, useState } from "react";
import { eventTime } from "../../calendar/eventTime";
import type { InvitationInfo } from "../../calendar/invitation";
import { dayStart, useDayChange } from "../../calendar/today";
import { dayPanelStore } from "../../core/preferences";
import { dayDrawerShown, inviteKey, toggledDayDrawer } from "./layout";

export interface DayDrawer {
  shown: boolean;
  day: number;
  setDay: (day: number) => void;
  toggleDayPanel: () => void;
  // Shows the day of that time and pins the panel open.
  showDayAt: (time: number) => void;
}

export function useDayDrawer(narrow: boolean, invite: InvitationInfo | null): DayDrawer {
  // Read once per mount.
  const [pinnedAtMount] = useState(() => {
    dayPanelStore.reload();
    return dayPanelStore.get();
  });
  const [pinned, setPinned] = useState(pinnedAtMount);
  const [closedInvite, setClosedInvite] = useState<string | null>(null);
  // At midnight a drawer that showed today moves on to the new today.
  const today = useDayChange((before, now) => setDay((shownDay) => (shownDay === before ? now : shownDay)));
  const [day, setDay] = useState(today);
  const key = inviteKey(invite);
  const shown = dayDrawerShown(narrow, pinned, key, closedInvite);

  // A new invitation moves the drawer to its day.
  useEffect(() => {
    if (invite) setDay(dayStart(eventTime(invite.start, invite.allDay)));
    // Only a change of invitation moves the day.
  }, [key]);

  const pin = (on: boolean) => {
    setPinned(on);
    dayPanelStore.set(on);
  };

  const latest = useRef({ shown, key, closedInvite });
  latest.current = { shown, key, closedInvite };
  const toggleDayPanel = useCallback(() => {
    const { shown: isShown, key: current, closedInvite: closed } = latest.current;
    const next = toggledDayDrawer(isShown, current, closed);
    setClosedInvite(next.closedInvite);
    pin(next.pinned);
  }, []);

  const showDayAt = useCallback((time: number) => {
    setDay(dayStart(time));
    pin(true);
  }, []);

  return { shown, day, setDay, toggleDayPanel, showDayAt };
}
