// Marks a sideways-scrolling strip with data-fade ("both", "start", "end" or
// empty) so the style sheet fades the edges where content is cut.
import { useCallback, useRef } from "react";

export function edgeFade(el: HTMLElement): string {
  const start = el.scrollLeft > 1;
  const end = el.scrollLeft + el.clientWidth < el.scrollWidth - 1;
  return start && end ? "both" : start ? "start" : end ? "end" : "";
}

export function useEdgeFade(): (el: HTMLElement | null) => void {
  const stop = useRef<(() => void) | null>(null);
  return useCallback((el: HTMLElement | null) => {
    stop.current?.();
    stop.current = null;
    if (!el) return;
    // Measured in the next frame, once, however many changes come before it.
    let frame = 0;
    const update = () => {
      if (frame) return;
      frame = requestAnimationFrame(() => {
        frame = 0;
        el.dataset.fade = edgeFade(el);
      });
    };
    update();
    const resize = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(update);
    resize?.observe(el);
    const mutation = new MutationObserver(update);
    mutation.observe(el, { childList: true, subtree: true, characterData: true });
    el.addEventListener("scroll", update, { passive: true });
    stop.current = () => {
      cancelAnimationFrame(frame);
      resize?.disconnect();
      mutation.disconnect();
      el.removeEventListener("scroll", update);
    };
  }, []);
}
