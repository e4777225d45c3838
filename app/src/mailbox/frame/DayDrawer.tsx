// The drawer at the window's right edge that holds the day panel. Its width
// animates; the panel stays until the closing animation ends, and goes at
// once when the user prefers reduced motion.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { dayDrawerWidth } from "./layout";

function animates(element: HTMLElement | null): boolean {
  if (!element || typeof getComputedStyle !== "function") return false;
  return parseFloat(getComputedStyle(element).transitionDuration || "0") > 0;
}

export function DayDrawer({ shown, children }: { shown: boolean; children: ReactNode }) {
  const slot = useRef<HTMLDivElement>(null);
  const [kept, setKept] = useState(shown);
  useEffect(() => {
    if (shown) setKept(true);
    else if (!animates(slot.current)) setKept(false);
  }, [shown]);
  return (
    <div
      ref={slot}
      className="day-drawer relative h-full shrink-0 overflow-hidden"
      style={{ width: shown ? dayDrawerWidth : 0 }}
      onTransitionEnd={(event) => {
        if (event.target === event.currentTarget && !shown) setKept(false);
      }}
    >
      {(shown || kept) && (
        <aside aria-label="My day" className="absolute inset-y-0 left-0 border-l border-line bg-surface" style={{ width: dayDrawerWidth }}>
          {children}
        </aside>
      )}
    </div>
  );
}
