// The events of a range of days as a calendar page shows them: what the
// engine holds answers at once, then the live events replace it. The live
// events are asked again when the window gets the focus, when new mail is
// looked for, when `refresh` changes and, when given, every `everyMs`. An
// answer to an earlier ask never replaces a later one, and the held answer
// never replaces the live one of the same range.
import { useEffect, useRef } from "react";
import { calendarRange, loadCachedEvents, loadCalendarEvents, type CalendarEventsResult } from "./calendarSidecar";
import { onLookForNew } from "./lookForNew";

export interface CalendarEventsOptions {
  // Local midnight of the first day.
  from: number;
  days: number;
  refresh: number;
  everyMs?: number;
  onCached: (result: CalendarEventsResult) => void;
  onLive: (result: CalendarEventsResult) => void;
  onError?: (error: unknown) => void;
}

export function useCalendarEvents({ from, days, refresh, everyMs, ...handlers }: CalendarEventsOptions): void {
  const latest = useRef(handlers);
  latest.current = handlers;
  const liveFor = useRef<number | null>(null);

  useEffect(() => {
    liveFor.current = null;
    let current = true;
    loadCachedEvents(calendarRange(from, days)).then(
      (result) => {
        if (current && liveFor.current !== from) latest.current.onCached(result);
      },
      () => {},
    );
    return () => {
      current = false;
    };
  }, [from, days]);

  useEffect(() => {
    let current = true;
    let asked = 0;
    let applied = 0;
    const load = () => {
      const n = ++asked;
      loadCalendarEvents(calendarRange(from, days)).then(
        (result) => {
          if (!current || n < applied) return;
          applied = n;
          liveFor.current = from;
          latest.current.onLive(result);
        },
        (error: unknown) => {
          if (current) latest.current.onError?.(error);
        },
      );
    };
    load();
    const timer = everyMs ? setInterval(load, everyMs) : null;
    window.addEventListener("focus", load);
    const stopLooking = onLookForNew(load);
    return () => {
      current = false;
      if (timer) clearInterval(timer);
      window.removeEventListener("focus", load);
      stopLooking();
    };
  }, [from, days, refresh, everyMs]);
}
