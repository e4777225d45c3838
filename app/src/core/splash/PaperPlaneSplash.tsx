// The start screen: a paper plane flies a loop and settles, the name shows
// under it, and once the application is ready the screen zooms and fades away.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { flightMs, projectPlane, type PlanePoint } from "./flightPath";
import { markHeight, markWidth, PaperPlaneMark, planePoints } from "./PaperPlaneMark";

export type SplashPhase = "fly" | "title" | "hold" | "out" | "done";

export const titleMs = 2000;
export const fadeOutMs = 700;
export const forcedFadeOutMs = 9500;
const titleSlideMs = 1400;
const fadeZoom = 1.35;
// On the document's root element while the start screen hides the window.
export const coveredAttribute = "data-start-screen";

function prefersReducedMotion(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia("(prefers-reduced-motion: reduce)").matches;
}

// Draws the flight on a full-window surface, frame by frame, outside React.
function Flight({ cx, cy }: { cx: number; cy: number }) {
  const group = useRef<SVGGElement>(null);
  useEffect(() => {
    const g = group.current;
    if (!g || typeof requestAnimationFrame !== "function") return;
    const [outline, folds, crease] = Array.from(g.children);
    const started = performance.now();
    let frame = 0;
    let opacity = "";
    const draw = () => {
      const e = Math.min(1, (performance.now() - started) / flightMs);
      const points = projectPlane(e, cx, cy);
      const at = (name: PlanePoint) => points[name];
      outline?.setAttribute("points", planePoints(["nose", "rightTip", "rightFold", "tail", "leftFold", "leftTip"], at));
      folds?.setAttribute("points", planePoints(["leftFold", "nose", "rightFold"], at));
      crease?.setAttribute("points", planePoints(["nose", "tail"], at));
      // Set only while it fades in: each set restyles the group, even to the same value.
      const next = String(Math.min(1, e / 0.12));
      if (next !== opacity) g.setAttribute("opacity", (opacity = next));
      if (e < 1) frame = requestAnimationFrame(draw);
    };
    frame = requestAnimationFrame(draw);
    return () => cancelAnimationFrame(frame);
  }, [cx, cy]);
  const stroke = {
    fill: "none",
    stroke: "currentColor",
    strokeWidth: 1.25,
    strokeLinejoin: "round" as const,
    strokeLinecap: "round" as const,
  };
  return (
    <svg className="absolute inset-0 h-full w-full" aria-hidden="true" focusable="false">
      <g ref={group} opacity={0}>
        <polygon {...stroke} className="fill-canvas" fill={undefined} />
        <polyline {...stroke} opacity={0.6} />
        <polyline {...stroke} opacity={0.6} />
      </g>
    </svg>
  );
}

export function PaperPlaneSplash({ ready }: { ready: boolean }) {
  const [reduced] = useState(prefersReducedMotion);
  const [phase, setPhase] = useState<SplashPhase>(reduced ? "title" : "fly");
  const [centre] = useState(() => ({ x: window.innerWidth / 2, y: window.innerHeight / 2 - 24 }));

  useEffect(() => {
    const next: Partial<Record<SplashPhase, [SplashPhase, number]>> = {
      fly: ["title", flightMs],
      title: ["hold", titleMs],
      out: ["done", fadeOutMs],
    };
    const step = next[phase];
    if (!step) return;
    const timer = setTimeout(() => setPhase((p) => (p === phase ? step[0] : p)), step[1]);
    return () => clearTimeout(timer);
  }, [phase]);

  useEffect(() => {
    if (phase === "hold" && ready) setPhase("out");
  }, [phase, ready]);

  // While the start screen covers the window, the scroll bars beneath it are
  // off: WebKit redraws every overlay scroll bar with each frame the page
  // draws, so they widened each frame of the flight from the plane's box to
  // most of the window, unseen.
  const covering = phase !== "out" && phase !== "done";
  useLayoutEffect(() => {
    if (!covering) return;
    const root = document.documentElement;
    root.setAttribute(coveredAttribute, "");
    return () => root.removeAttribute(coveredAttribute);
  }, [covering]);

  const done = phase === "done";
  useEffect(() => {
    if (done) return;
    const leave = () => setPhase((p) => (p === "done" ? p : "out"));
    const timer = setTimeout(leave, forcedFadeOutMs);
    window.addEventListener("keydown", leave);
    window.addEventListener("pointerdown", leave);
    return () => {
      clearTimeout(timer);
      window.removeEventListener("keydown", leave);
      window.removeEventListener("pointerdown", leave);
    };
  }, [done]);

  if (done) return null;
  const out = phase === "out";
  const titled = phase !== "fly";
  return (
    <div
      className="fixed inset-0 z-[100] overflow-hidden bg-canvas text-ink"
      aria-hidden="true"
      data-phase={phase}
      style={{ opacity: out ? 0 : 1, transition: `opacity ${fadeOutMs}ms ease-in` }}
    >
      <div
        className="absolute inset-0"
        style={{
          transform: out ? `scale(${fadeZoom})` : "none",
          transformOrigin: `${centre.x}px ${centre.y}px`,
          transition: `transform ${fadeOutMs}ms ease-in`,
        }}
      >
        {phase === "fly" ? (
          <Flight cx={centre.x} cy={centre.y} />
        ) : (
          <PaperPlaneMark
            className="absolute"
            style={{ left: centre.x - markWidth / 2, top: centre.y - markHeight / 2 }}
          />
        )}
        {/* As wide as its text: while it slides in, the window is redrawn
            wherever it moves, and a full-width line made that several times the work. */}
        <p
          className="absolute inset-x-0 mx-auto w-fit text-base font-medium tracking-tight text-muted"
          style={{
            top: centre.y + markHeight / 2 + 14,
            opacity: titled ? 1 : 0,
            transform: titled ? "none" : "translateY(-40px)",
            transition: reduced ? "none" : `opacity ${titleSlideMs}ms ease-out, transform ${titleSlideMs}ms ease-out`,
          }}
        >
          Quillpost
        </p>
      </div>
    </div>
  );
}
