// The day panel's sideways swipe: the strip of three days follows a
// horizontal wheel or two-finger swipe, springs back when it stops short, and
// slides the next day in when the swipe is long enough, keeping the hours
// where they were on screen.
import { type RefObject, useEffect, useLayoutEffect, useRef } from "react";
import { wheelSwipeTracker } from "../core/dates/wheelSwipe";
import { shiftDay } from "./dayPanelModel";

const dayGapPx = 12;
const springDelayMs = 140;
const slideMs = 480;
const slideEasing = "cubic-bezier(0.16, 1, 0.3, 1)";

function reducedMotion(): boolean {
  return typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches;
}

// Where the strip is drawn now, mid-animation included.
function shownShift(el: HTMLElement): number {
  const transform = getComputedStyle(el).transform;
  const matrix = /^matrix(?:3d)?\(([^)]*)\)$/.exec(transform);
  if (matrix) {
    const parts = matrix[1]!.split(",").map((p) => parseFloat(p));
    const x = transform.startsWith("matrix3d") ? parts[12] : parts[4];
    return Number.isFinite(x) ? x! : 0;
  }
  const translate = /translateX\((-?[\d.]+)px\)/.exec(el.style.transform);
  return translate ? parseFloat(translate[1]!) : 0;
}

function place(el: HTMLElement, x: number, animate: boolean) {
  el.style.transition = animate ? `transform ${slideMs}ms ${slideEasing}` : "none";
  el.style.transform = `translateX(${x}px)`;
}

interface Step {
  day: number;
  shift: number;
  top: number;
  scroll: number;
}

export interface DaySwipe {
  // True once for the render that shows the day a swipe stepped to: the hours
  // stay where they were, so the usual first scroll of a new day is skipped.
  keepsScroll: (day: number) => boolean;
}

export function useDaySwipe({
  panel,
  strip,
  scroller,
  day,
  onDay,
}: {
  panel: RefObject<HTMLElement>;
  strip: RefObject<HTMLElement>;
  scroller: RefObject<HTMLElement>;
  day: number;
  onDay: (day: number) => void;
}): DaySwipe {
  const step = useRef<Step | null>(null);
  const kept = useRef<number | null>(null);
  const latest = useRef({ day, onDay });
  latest.current = { day, onDay };

  useEffect(() => {
    const el = panel.current;
    if (!el) return;
    const track = wheelSwipeTracker();
    let pullBase: number | null = null;
    let spring: ReturnType<typeof setTimeout> | null = null;
    const width = (s: HTMLElement) => s.clientWidth + dayGapPx;
    const within = (x: number, w: number) => Math.max(-w, Math.min(w, x));

    const takeStep = (by: number) => {
      const s = strip.current;
      const sc = scroller.current;
      const w = s ? width(s) : 0;
      const target = shiftDay(latest.current.day, by);
      step.current = {
        day: target,
        shift: s ? within(shownShift(s) + by * w, w) : 0,
        top: sc ? sc.getBoundingClientRect().top : 0,
        scroll: sc ? sc.scrollTop : 0,
      };
      latest.current.onDay(target);
    };

    const onWheel = (event: WheelEvent) => {
      // A pinch, a drag under way, or a form or card that scrolls on its own.
      if (event.ctrlKey || event.buttons !== 0) return;
      if (event.target instanceof Element && event.target.closest("[data-no-day-swipe]")) return;
      const { step: by, pull, sideways } = track(event.deltaX, event.deltaY, event.timeStamp);
      if (sideways) event.preventDefault();
      if (spring) {
        clearTimeout(spring);
        spring = null;
      }
      if (by !== 0) {
        pullBase = null;
        takeStep(by);
        return;
      }
      const s = strip.current;
      if (pull === 0 || !s || reducedMotion()) return;
      if (pullBase === null) pullBase = shownShift(s);
      const w = width(s);
      place(s, within(pullBase - pull, w), false);
      spring = setTimeout(() => {
        spring = null;
        pullBase = null;
        if (strip.current) place(strip.current, 0, true);
      }, springDelayMs);
    };

    el.addEventListener("wheel", onWheel, { passive: false });
    return () => {
      el.removeEventListener("wheel", onWheel);
      if (spring) clearTimeout(spring);
    };
  }, [panel, strip, scroller]);

  // Before the new day is painted: the hours back where they were, and the
  // strip from where the day already is on screen to its place.
  useLayoutEffect(() => {
    const s = strip.current;
    const taken = step.current;
    step.current = null;
    if (!s) return;
    if (!taken || taken.day !== day) {
      kept.current = null;
      place(s, 0, false);
      return;
    }
    kept.current = day;
    const sc = scroller.current;
    if (sc) sc.scrollTop = taken.scroll + (sc.getBoundingClientRect().top - taken.top);
    if (reducedMotion()) {
      place(s, 0, false);
      return;
    }
    place(s, taken.shift, false);
    void s.offsetWidth;
    place(s, 0, true);
  }, [day, strip, scroller]);

  return { keepsScroll: (shown) => kept.current === shown };
}
