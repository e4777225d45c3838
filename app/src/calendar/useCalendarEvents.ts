// The events of a range of days as a calendar page shows them: what the
// engine holds answers at once, then the live events replace it. The live
// events are asked again when the window gets the focus, when new mail is
// looked for, when `refresh` changes and, when given, every `everyMs`. An
// answer to an earlier ask never replaces a later one, and the held answer
// never replaces the live one of the same range. With `settleMs`, a range
// that moved (not the first) is asked for once it has stayed that long: quick
// steps through ranges whose days are already drawn ask only for the last,
// and only for its live events.
import { useEffect, useRef } from "react";
import { calendarRange, loadCachedEvents, loadCalendarEvents, type CalendarEventsResult } from "./calendarSidecar";
import { onLookForNew } from "./lookForNew";

export interface CalendarEventsOptions {
  // Local midnight of the first day.
  from: number;
  days: number;
  refresh: number;
  everyMs?: number;
  settleMs?: number;
  onCached: (result: CalendarEventsResult) => void;
  onLive: (result: CalendarEventsResult) => void;
  onError?: (error: unknown) => void;
}

export function useCalendarEvents({ from, days, refresh, everyMs, settleMs = 0, ...handlers }: CalendarEventsOptions): void {
  const latest = useRef(handlers);
  latest.current = handlers;
  const liveFor = useRef<number | null>(null);
  // The range last asked for, and how long the asks for this one wait.
  const asked = useRef<number | null>(null);
  const wait = useRef(0);
  if (asked.current !== from) {
    wait.current = asked.current === null ? 0 : settleMs;
    asked.current = from;
  }

  useEffect(() => {
    liveFor.current = null;
    let current = true;
    // A range that moved within what is drawn already has better than the
    // held events: only the live ones are asked for.
    if (wait.current === 0) {
      loadCachedEvents(calendarRange(from, days)).then(
        (result) => {
          if (current && liveFor.current !== from) latest.current.onCached(result);
        },
        () => {},
      );
    }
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
    const first = later(load, wait.current);
    // A reload of the same range (a save, the focus) asks at once.
    wait.current = 0;
    const timer = everyMs ? setInterval(load, everyMs) : null;
    window.addEventListener("focus", load);
    const stopLooking = onLookForNew(load);
    return () => {
      current = false;
      if (first) clearTimeout(first);
      if (timer) clearInterval(timer);
      window.removeEventListener("focus", load);
      stopLooking();
    };
  }, [from, days, refresh, everyMs]);
}

// Runs `run` now, or after `ms` when there is a wait.
function later(run: () => void, ms: number): ReturnType<typeof setTimeout> | null {
  if (ms <= 0) {
    run();
    return null;
  }
  return setTimeout(run, ms);
}
