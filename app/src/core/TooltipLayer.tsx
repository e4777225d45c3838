// The one tooltip of the page. It listens at the document level, so
// components only mark elements with `title` or `data-tip` (see tooltip.ts).
// The text is rendered as text, never as markup.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import {
  placeTooltip,
  splitTooltipShortcut,
  tooltipDelayMs,
  tooltipSide,
  tooltipTarget,
  tooltipWanted,
  type Box,
  type TooltipSide,
} from "./tooltip";

interface ShownTip {
  text: string;
  keys: string | null;
  box: Box;
  side: TooltipSide;
}

export function TooltipLayer() {
  const [tip, setTip] = useState<ShownTip | null>(null);
  const [position, setPosition] = useState<{ left: number; top: number } | null>(null);
  const tipRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let current: Element | null = null;
    let timer: ReturnType<typeof setTimeout> | undefined;

    const hide = () => {
      if (timer !== undefined) clearTimeout(timer);
      timer = undefined;
      current = null;
      setTip(null);
    };

    const show = (element: Element) => {
      timer = undefined;
      if (element !== current || !tooltipWanted(element)) return;
      const { text, keys } = splitTooltipShortcut(element.getAttribute("data-tip") ?? "");
      const r = element.getBoundingClientRect();
      setPosition(null);
      setTip({ text, keys, box: { left: r.left, top: r.top, right: r.right, bottom: r.bottom }, side: tooltipSide(element) });
    };

    const onOver = (event: Event) => {
      const target = tooltipTarget(event.target instanceof Element ? event.target : null);
      if (target === current) return;
      hide();
      if (!target) return;
      current = target;
      timer = setTimeout(() => show(target), tooltipDelayMs);
    };

    const onOut = (event: Event) => {
      if (!current) return;
      const to = (event as MouseEvent).relatedTarget;
      if (to instanceof Node && current.contains(to)) return;
      if (event.target instanceof Node && current.contains(event.target)) hide();
    };

    const options = { capture: true, passive: true } as const;
    document.addEventListener("pointerover", onOver, options);
    document.addEventListener("pointerout", onOut, options);
    for (const type of ["mousedown", "keydown", "scroll"]) document.addEventListener(type, hide, options);
    window.addEventListener("blur", hide);
    return () => {
      if (timer !== undefined) clearTimeout(timer);
      document.removeEventListener("pointerover", onOver, options);
      document.removeEventListener("pointerout", onOut, options);
      for (const type of ["mousedown", "keydown", "scroll"]) document.removeEventListener(type, hide, options);
      window.removeEventListener("blur", hide);
    };
  }, []);

  // Laid out off-screen first, then placed by its measured size.
  useLayoutEffect(() => {
    const element = tipRef.current;
    if (!tip || !element) return;
    const size = { width: element.offsetWidth, height: element.offsetHeight };
    setPosition(placeTooltip(tip.box, size, tip.side, { width: window.innerWidth, height: window.innerHeight }));
  }, [tip]);

  if (!tip) return null;
  return (
    <div
      ref={tipRef}
      role="tooltip"
      aria-hidden="true"
      data-tooltip-layer=""
      className="pointer-events-none fixed z-[1100] flex max-w-[20rem] items-baseline rounded-md bg-ink px-[10px] py-1 text-[13px] leading-snug whitespace-pre-line text-canvas shadow-lg"
      style={position ? { left: position.left, top: position.top } : { left: -9999, top: 0 }}
    >
      <span>{tip.text}</span>
      {tip.keys !== null && (
        <span className="ml-2 shrink-0 rounded bg-canvas/15 px-1.5 py-px text-[11px] whitespace-nowrap text-canvas/70">
          {tip.keys}
        </span>
      )}
    </div>
  );
}
