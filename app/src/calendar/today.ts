// Today's local midnight, kept current across midnight, window focus and the
// page becoming visible again.
import { useEffect, useRef, useState } from "react";

export function dayStart(t: number): number {
  const d = new Date(t);
  d.setHours(0, 0, 0, 0);
  return d.getTime();
}

export function useToday(): number {
  const [today, setToday] = useState(() => dayStart(Date.now()));
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const refresh = () => {
      clearTimeout(timer);
      const now = Date.now();
      setToday(dayStart(now));
      const next = new Date(dayStart(now));
      next.setDate(next.getDate() + 1);
      timer = setTimeout(refresh, next.getTime() - now + 1000);
    };
    const onVisible = () => {
      if (document.visibilityState === "visible") refresh();
    };
    refresh();
    window.addEventListener("focus", refresh);
    document.addEventListener("visibilitychange", onVisible);
    return () => {
      clearTimeout(timer);
      window.removeEventListener("focus", refresh);
      document.removeEventListener("visibilitychange", onVisible);
    };
  }, []);
  return today;
}

// Today's midnight; calls `onChange` (previous day, new day) each time the
// local day changes while the component is mounted.
export function useDayChange(onChange: (previous: number, next: number) => void): number {
  const today = useToday();
  const latest = useRef(onChange);
  latest.current = onChange;
  const previous = useRef(today);
  useEffect(() => {
    const before = previous.current;
    previous.current = today;
    if (before !== today) latest.current(before, today);
  }, [today]);
  return today;
}
