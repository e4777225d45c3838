// Placing the composer by dragging its header: the zone under the pointer
// (minimised, beside the list or email, or filling the area), a preview of
// where it goes, and the change on release. Escape ends it without a change.
import type { DragZone } from "./composerWindow";

export const dragStartPx = 6;
const minZoneWidth = 300;
const minZoneHeight = 160;
const edge = 8;
const barWidth = 288;
const barHeight = 44;
const barMargin = 16;

interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

// The zone of a pointer position in the work area (list, reader, composer).
export function dragZone(x: number, y: number, area: Box): DragZone {
  if (area.right - x <= minZoneWidth && area.bottom - y <= minZoneHeight) return "min";
  return x > (area.left + area.right) / 2 ? "beside" : "fill";
}

export interface DragPreview {
  box: Box;
  label: string;
}

export function dragPreview(
  zone: DragZone,
  area: Box,
  window: { width: number; height: number },
  threadOpen: boolean,
  composeFraction: number,
): DragPreview {
  if (zone === "min") {
    const right = window.width - barMargin;
    const bottom = window.height - barMargin;
    return { box: { left: right - barWidth, top: bottom - barHeight, right, bottom }, label: "Minimize" };
  }
  if (zone === "fill") {
    return { box: { left: area.left + edge, top: area.top + edge, right: area.right - edge, bottom: area.bottom - edge }, label: "Fill the window" };
  }
  const left = area.left + (1 - composeFraction) * (area.right - area.left) + edge;
  return {
    box: { left, top: area.top + edge, right: area.right - edge, bottom: area.bottom - edge },
    label: threadOpen ? "Beside the email" : "Beside the list",
  };
}

export interface ComposerDragOptions {
  threadOpen: boolean;
  composeFraction: number;
  onPlace: (zone: DragZone) => void;
}

// Follows one press on the composer's header until it is released.
export function placeComposerByDrag(event: { pointerId: number; clientX: number; clientY: number; currentTarget: Element }, options: ComposerDragOptions): void {
  const header = event.currentTarget as HTMLElement;
  const area = document.querySelector<HTMLElement>("[data-work-area]");
  if (!area) return;
  const startX = event.clientX;
  const startY = event.clientY;
  try {
    header.setPointerCapture(event.pointerId);
  } catch {
    // A pointer that is already gone: the drag ends with the next release anyway.
  }
  let zone: DragZone | null = null;
  let layer: HTMLDivElement | null = null;
  let preview: HTMLDivElement | null = null;
  let pill: HTMLSpanElement | null = null;

  const show = (x: number, y: number) => {
    const rect = area.getBoundingClientRect();
    zone = dragZone(x, y, rect);
    if (!layer) {
      layer = document.createElement("div");
      layer.dataset.composerDragLayer = "";
      layer.style.cssText = "position:fixed;inset:0;z-index:60;cursor:grabbing";
      preview = document.createElement("div");
      preview.style.cssText =
        "position:fixed;border:2px solid var(--accent);background:color-mix(in srgb, var(--accent) 12%, transparent);" +
        "border-radius:8px;display:flex;align-items:center;justify-content:center;pointer-events:none";
      pill = document.createElement("span");
      pill.style.cssText =
        "padding:2px 10px;border-radius:999px;background:var(--accent);color:var(--accent-ink);font-size:12px;font-weight:600";
      preview.append(pill);
      layer.append(preview);
      document.body.append(layer);
      document.documentElement.style.cursor = "grabbing";
    }
    const p = dragPreview(zone, rect, { width: window.innerWidth, height: window.innerHeight }, options.threadOpen, options.composeFraction);
    Object.assign(preview!.style, {
      left: `${p.box.left}px`,
      top: `${p.box.top}px`,
      width: `${Math.max(0, p.box.right - p.box.left)}px`,
      height: `${Math.max(0, p.box.bottom - p.box.top)}px`,
    });
    pill!.textContent = p.label;
  };

  const finish = (place: boolean) => {
    header.removeEventListener("pointermove", onMove);
    header.removeEventListener("pointerup", onUp);
    header.removeEventListener("pointercancel", onCancel);
    window.removeEventListener("keydown", onKey, true);
    try {
      header.releasePointerCapture(event.pointerId);
    } catch {
      // Released already.
    }
    layer?.remove();
    document.documentElement.style.cursor = "";
    if (place && zone) options.onPlace(zone);
  };
  const onMove = (e: PointerEvent) => {
    if (!layer && Math.hypot(e.clientX - startX, e.clientY - startY) < dragStartPx) return;
    show(e.clientX, e.clientY);
  };
  const onUp = () => finish(true);
  const onCancel = () => finish(false);
  const onKey = (e: KeyboardEvent) => {
    if (e.key !== "Escape") return;
    e.preventDefault();
    e.stopImmediatePropagation();
    finish(false);
  };
  header.addEventListener("pointermove", onMove);
  header.addEventListener("pointerup", onUp);
  header.addEventListener("pointercancel", onCancel);
  window.addEventListener("keydown", onKey, true);
}
