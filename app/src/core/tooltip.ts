// What the page-wide tooltip shows and where: the element that owns the
// tooltip under the pointer, the key hint at the end of its text, and the
// placement beside the element inside the window.

export const tooltipDelayMs = 150;
export const tooltipGap = 6;
// Minimum distance between the tooltip and the window's edges.
export const tooltipMargin = 4;

export type TooltipSide = "right" | "below";

const keyHintPattern = /^([\s\S]*?)\s+\(([^()]{1,14})\)$/;

// "Compose (Ctrl+N)" gives "Compose" and the keys "Ctrl+N"; "Reply (to all)" stays whole.
export function splitTooltipShortcut(text: string): { text: string; keys: string | null } {
  const match = keyHintPattern.exec(text);
  if (match) {
    const [, before, keys] = match as unknown as [string, string, string];
    if (!/\s/.test(keys) || /[⌘⌃⌥⇧+]/.test(keys)) return { text: before.trimEnd(), keys };
  }
  return { text, keys: null };
}

function hasOwnName(element: Element): boolean {
  return (
    element.hasAttribute("aria-label") ||
    element.hasAttribute("aria-labelledby") ||
    (element.textContent ?? "").trim() !== ""
  );
}

// The browser never shows its own tooltip: a `title` becomes `data-tip`, and
// the accessible name of an element with nothing else to name it.
function takeOverTitle(element: Element): void {
  const title = element.getAttribute("title");
  // A frame's title names the frame (email frames are found by it), it is no tooltip.
  if (title === null || element.localName === "iframe") return;
  element.removeAttribute("title");
  element.setAttribute("data-tip", title);
  if (title !== "" && !hasOwnName(element)) element.setAttribute("aria-label", title);
}

export function tooltipTarget(element: Element | null): Element | null {
  for (let node: Element | null = element; node; node = node.parentElement) {
    takeOverTitle(node);
    const tip = node.getAttribute("data-tip");
    if (tip) return node;
  }
  return null;
}

// Whether the element's text is cut off: its first `truncate` descendant, or itself.
export function isTextCut(element: Element): boolean {
  const text = element.querySelector(".truncate") ?? element;
  return text.scrollWidth > text.clientWidth;
}

// Whether the tooltip may show now, at the end of the delay.
export function tooltipWanted(element: Element): boolean {
  if (!element.getAttribute("data-tip") || !element.isConnected) return false;
  if (element.hasAttribute("data-tip-cut") && !isTextCut(element)) return false;
  if (element.hasAttribute("data-tip-hidden")) {
    const label = element.querySelector("[data-tip-text]");
    if (label && label.getClientRects().length > 0) return false;
  }
  return true;
}

export function tooltipSide(element: Element): TooltipSide {
  if (element.closest('[role="menu"], [role="listbox"]')) return "right";
  return element.closest("[data-tip-side]")?.getAttribute("data-tip-side") === "right" ? "right" : "below";
}

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

// Beside the element, flipped to the other side when it would come closer
// than the margin to the window's edge, and kept inside the window.
export function placeTooltip(
  target: Box,
  size: { width: number; height: number },
  side: TooltipSide,
  viewport: { width: number; height: number },
): { left: number; top: number } {
  const clamp = (value: number, max: number) => Math.max(tooltipMargin, Math.min(value, max));
  if (side === "right") {
    let left = target.right + tooltipGap;
    if (left + size.width > viewport.width - tooltipMargin) {
      left = Math.max(tooltipMargin, target.left - tooltipGap - size.width);
    }
    const middle = (target.top + target.bottom) / 2;
    return { left, top: clamp(middle - size.height / 2, viewport.height - size.height - tooltipMargin) };
  }
  let top = target.bottom + tooltipGap;
  if (top + size.height > viewport.height - tooltipMargin) {
    top = Math.max(tooltipMargin, target.top - tooltipGap - size.height);
  }
  const centre = (target.left + target.right) / 2;
  return { left: clamp(centre - size.width / 2, viewport.width - size.width - tooltipMargin), top };
}
