// The gesture on the empty grid that marks a new event: press, drag at least
// 4 px, release. A press without the drag is a click at that half hour.
import { useCallback, useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { creationRange, halfHourAt } from "./timeGrid";

export interface CreationRange {
  day: number;
  start: number;
  end: number;
}

export interface CreationGestureOptions {
  // Whether a new event can be made at all (an account is ready).
  enabled: boolean;
  onRange: (start: number, end: number) => void;
  onClick: (halfHour: number) => void;
}

const dragThresholdPx = 4;

export function useCreationGesture(options: CreationGestureOptions): {
  range: CreationRange | null;
  // For the press on a day column's empty background (the column is the
  // event's current target; presses on its blocks do not count).
  onPointerDown: (event: ReactPointerEvent<HTMLElement>, day: number) => void;
} {
  const [range, setRange] = useState<CreationRange | null>(null);
  const latest = useRef(options);
  latest.current = options;
  const stop = useRef<(() => void) | null>(null);
  useEffect(() => () => stop.current?.(), []);

  const onPointerDown = useCallback((event: ReactPointerEvent<HTMLElement>, day: number) => {
    if (event.button !== 0 || !latest.current.enabled || event.target !== event.currentTarget) return;
    event.preventDefault();
    stop.current?.();
    const column = event.currentTarget;
    const startY = event.clientY;
    const anchor = startY - column.getBoundingClientRect().top;
    let marked: CreationRange | null = null;

    const onMove = (e: PointerEvent) => {
      if (!marked && Math.abs(e.clientY - startY) < dragThresholdPx) return;
      marked = { day, ...creationRange(anchor, e.clientY - column.getBoundingClientRect().top, day) };
      setRange(marked);
    };
    const end = () => {
      window.removeEventListener("pointermove", onMove);
      window.removeEventListener("pointerup", onUp);
      window.removeEventListener("pointercancel", onCancel);
      stop.current = null;
      setRange(null);
    };
    const onUp = () => {
      end();
      if (marked) latest.current.onRange(marked.start, marked.end);
      else latest.current.onClick(halfHourAt(anchor, day));
    };
    const onCancel = () => end();
    window.addEventListener("pointermove", onMove);
    window.addEventListener("pointerup", onUp);
    window.addEventListener("pointercancel", onCancel);
    stop.current = end;
  }, []);

  return { range, onPointerDown };
}
