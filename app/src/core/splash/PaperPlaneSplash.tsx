// The start screen: a paper plane flies a loop and settles, the name shows
// under it, and once the application is ready the screen zooms and fades away.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { flightMs, planePointOrder, projectPlaneInto, type PlanePoint } from "./flightPath";
import { creasePoints, foldPoints, markHeight, markWidth, outlinePoints, PaperPlaneMark } from "./PaperPlaneMark";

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

// Where each of the plane's shapes' points is in projectPlaneInto's list.
const indices = (names: PlanePoint[]) => names.map((name) => planePointOrder.indexOf(name));
const outline = indices(outlinePoints);
const folds = indices(foldPoints);
const crease = indices(creasePoints);

function tracePath(ctx: CanvasRenderingContext2D, xy: Float64Array, points: number[], close: boolean) {
  ctx.beginPath();
  ctx.moveTo(xy[2 * points[0]!]!, xy[2 * points[0]! + 1]!);
  for (let i = 1; i < points.length; i++) ctx.lineTo(xy[2 * points[i]!]!, xy[2 * points[i]! + 1]!);
  if (close) ctx.closePath();
}

// The plane's three shapes through the projected points (x, y pairs): the
// outline filled in the canvas colour, the folds and the crease fainter.
function drawPlane(ctx: CanvasRenderingContext2D, xy: Float64Array, ink: string, fill: string) {
  ctx.lineWidth = 1.25;
  ctx.lineJoin = "round";
  ctx.lineCap = "round";
  ctx.strokeStyle = ink;
  ctx.fillStyle = fill;
  ctx.globalAlpha = 1;
  tracePath(ctx, xy, outline, true);
  ctx.fill();
  ctx.stroke();
  ctx.globalAlpha = 0.6;
  tracePath(ctx, xy, folds, false);
  ctx.stroke();
  tracePath(ctx, xy, crease, false);
  ctx.stroke();
}

type Box = [x: number, y: number, width: number, height: number];

// The box around the projected points, with room for the stroke and its
// smoothed edge, written into `box`.
function planeBox(xy: Float64Array, box: Box): Box {
  let left = Infinity;
  let top = Infinity;
  let right = -Infinity;
  let bottom = -Infinity;
  for (let i = 0; i < xy.length; i += 2) {
    left = Math.min(left, xy[i]!);
    right = Math.max(right, xy[i]!);
    top = Math.min(top, xy[i + 1]!);
    bottom = Math.max(bottom, xy[i + 1]!);
  }
  box[0] = Math.floor(left - 2);
  box[1] = Math.floor(top - 2);
  box[2] = Math.ceil(right + 2) - box[0];
  box[3] = Math.ceil(bottom + 2) - box[1];
  return box;
}

// Draws the flight on a full-window canvas, frame by frame, outside React.
// Each frame clears the plane's last box and draws it anew. A canvas rather
// than shapes in the document: a frame then needs no layout (nor the page's
// observers, which run after one), only the redraw of those two boxes.
function Flight({ cx, cy }: { cx: number; cy: number }) {
  const surface = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const canvas = surface.current;
    const ctx = canvas?.getContext("2d");
    if (!canvas || !ctx || typeof requestAnimationFrame !== "function") return;
    const style = getComputedStyle(canvas);
    const ink = style.color;
    const fill = style.getPropertyValue("--canvas").trim() || "transparent";
    let ratio = 1;
    // The frame's points and box, and the last frame's box: made once, as a
    // frame makes no objects for the collector to come back for.
    const xy = new Float64Array(2 * planePointOrder.length);
    const box: Box = [0, 0, 0, 0];
    const drawn: Box = [0, 0, 0, 0];
    let hasDrawn = false;
    // While it fades in, the plane is drawn whole here first and then laid on
    // at its opacity, as one shape: the folds do not let the outline through.
    let layer: HTMLCanvasElement | null = null;
    const size = () => {
      ratio = window.devicePixelRatio || 1;
      canvas.width = Math.round(window.innerWidth * ratio);
      canvas.height = Math.round(window.innerHeight * ratio);
      layer = null;
      hasDrawn = false;
    };
    const started = performance.now();
    let frame = 0;
    const draw = () => {
      const e = Math.min(1, (performance.now() - started) / flightMs);
      projectPlaneInto(e, cx, cy, xy);
      planeBox(xy, box);
      ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
      if (hasDrawn) ctx.clearRect(drawn[0], drawn[1], drawn[2], drawn[3]);
      const opacity = Math.min(1, e / 0.12);
      const under = opacity < 1 ? (layer ??= document.createElement("canvas")) : null;
      const underCtx = under?.getContext("2d");
      if (under && underCtx) {
        // As big as the plane's box: setting the size clears it.
        const x = Math.ceil(box[0] * ratio);
        const y = Math.ceil(box[1] * ratio);
        under.width = Math.ceil(box[2] * ratio);
        under.height = Math.ceil(box[3] * ratio);
        underCtx.setTransform(ratio, 0, 0, ratio, -x, -y);
        drawPlane(underCtx, xy, ink, fill);
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        ctx.globalAlpha = opacity;
        ctx.drawImage(under, x, y);
      } else {
        layer = null;
        drawPlane(ctx, xy, ink, fill);
      }
      for (let i = 0; i < 4; i++) drawn[i] = box[i]!;
      hasDrawn = true;
      if (e < 1) frame = requestAnimationFrame(draw);
    };
    size();
    window.addEventListener("resize", size);
    frame = requestAnimationFrame(draw);
    return () => {
      cancelAnimationFrame(frame);
      window.removeEventListener("resize", size);
    };
  }, [cx, cy]);
  return <canvas ref={surface} className="absolute inset-0 h-full w-full" aria-hidden="true" />;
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
