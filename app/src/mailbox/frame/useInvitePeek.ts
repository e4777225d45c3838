// A look at a listed invitation in the day panel while the pointer rests on
// its row: asked after 250 ms on the row, cleared 150 ms after leaving it,
// each thread's answer kept for the life of the screen.
import { useCallback, useEffect, useRef, useState } from "react";
import { eventTime } from "../../calendar/eventTime";
import type { InvitationInfo } from "../../calendar/invitation";
import { dayStart } from "../../calendar/today";
import { peekInvitation } from "../api";
import type { Mailbox } from "../model/Mailbox";

export const peekDelayMs = 250;
export const peekClearMs = 150;

export function useInvitePeek(box: Mailbox, drawerShown: boolean) {
  const [peek, setPeek] = useState<InvitationInfo | null>(null);
  const cache = useRef(new Map<string, InvitationInfo | null>());
  const peeked = useRef<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const shownRef = useRef(drawerShown);
  shownRef.current = drawerShown;

  const restart = (run: () => void, ms: number) => {
    clearTimeout(timer.current);
    timer.current = setTimeout(run, ms);
  };

  const peekInvite = useCallback(
    (threadId: string, hovering: boolean) => {
      if (hovering) {
        if (!shownRef.current) return;
        peeked.current = threadId;
        restart(() => {
          if (cache.current.has(threadId)) {
            setPeek(cache.current.get(threadId) ?? null);
            return;
          }
          box.answer(
            peekInvitation(threadId),
            ({ invite }) => {
              cache.current.set(threadId, invite);
              if (peeked.current === threadId) setPeek(invite);
            },
            () => {},
          );
        }, peekDelayMs);
        return;
      }
      if (peeked.current !== threadId) return;
      peeked.current = null;
      restart(() => setPeek(null), peekClearMs);
    },
    [box],
  );

  // The drawer hides: no peek, nothing waiting.
  useEffect(() => {
    if (drawerShown) return;
    clearTimeout(timer.current);
    peeked.current = null;
    setPeek(null);
  }, [drawerShown]);

  useEffect(() => () => clearTimeout(timer.current), []);

  // The day panel shows the peek's day while it is shown.
  const peekDay = peek ? dayStart(eventTime(peek.start, peek.allDay)) : null;
  return { peek, peekDay, peekInvite };
}
