// The target of the link under the pointer in an email frame, shown as a
// small pill at the bottom of the reading area, as browsers show it.
import { useEffect, useRef, useState, type RefObject } from "react";
import { createPortal } from "react-dom";
import { imageLinkHost } from "./zoomLinks";

export interface LinkPeekText {
  lead: string;
  rest: string;
}

export function linkPeekText(href: string): LinkPeekText | null {
  let url: URL;
  try {
    url = new URL(href);
  } catch {
    return null;
  }
  if (url.protocol === "mailto:") {
    try {
      const address = decodeURIComponent(url.pathname);
      return address ? { lead: address, rest: "" } : null;
    } catch {
      return null;
    }
  }
  if ((url.protocol !== "http:" && url.protocol !== "https:") || url.hostname === imageLinkHost) return null;
  const lead = url.protocol === "http:" ? `http://${url.host}` : url.host;
  const rest = (url.pathname === "/" ? "" : url.pathname) + url.search + url.hash;
  return { lead, rest };
}

export interface Box {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

export interface LinkPeekPlacement {
  bottom: number;
  left?: number;
  right?: number;
  maxWidth: number;
}

// Near the bottom of the scrolling area; on the right when the link itself
// would sit under the pill on the left.
export function linkPeekPlacement(area: Box, windowWidth: number, windowHeight: number, link: Box): LinkPeekPlacement {
  const b = Math.min(area.bottom, windowHeight);
  const maxWidth = Math.max(0, area.right - area.left - 16);
  const inLeftHalf = link.left < (area.left + area.right) / 2;
  // Lower on the screen: a larger window coordinate.
  const right = link.bottom > b - 40 && inLeftHalf;
  return right
    ? { bottom: windowHeight - b + 8, right: windowWidth - area.right + 8, maxWidth }
    : { bottom: windowHeight - b + 8, left: area.left + 8, maxWidth };
}

function scrollingArea(frame: Element): Box {
  for (let el = frame.parentElement; el; el = el.parentElement) {
    const overflow = getComputedStyle(el).overflowY;
    if (overflow === "auto" || overflow === "scroll") return el.getBoundingClientRect();
  }
  return { left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight };
}

interface Peek extends LinkPeekText, LinkPeekPlacement {}

const samePeek = (a: Peek | null, b: Peek | null) => JSON.stringify(a) === JSON.stringify(b);

export const linkPeekPollMs = 100;

function currentPeek(frame: HTMLIFrameElement): Peek | null {
  const doc = frame.contentDocument;
  if (!doc) return null;
  const hovered = Array.from(doc.querySelectorAll("[href]:hover"));
  const link = hovered[hovered.length - 1];
  if (!link) return null;
  const text = linkPeekText(link.getAttribute("href") ?? "");
  if (!text) return null;
  const frameBox = frame.getBoundingClientRect();
  const linkBox = link.getBoundingClientRect();
  const inWindow = {
    left: frameBox.left + linkBox.left,
    right: frameBox.left + linkBox.right,
    top: frameBox.top + linkBox.top,
    bottom: frameBox.top + linkBox.bottom,
  };
  return { ...text, ...linkPeekPlacement(scrollingArea(frame), window.innerWidth, window.innerHeight, inWindow) };
}

// Polls the frame while the pointer is over it.
export function LinkPeek({ frame, hovering }: { frame: RefObject<HTMLIFrameElement | null>; hovering: boolean }) {
  const [peek, setPeek] = useState<Peek | null>(null);
  const last = useRef<Peek | null>(null);
  useEffect(() => {
    const update = () => {
      let next: Peek | null = null;
      try {
        next = hovering && frame.current ? currentPeek(frame.current) : null;
      } catch {
        next = null;
      }
      if (samePeek(next, last.current)) return;
      last.current = next;
      setPeek(next);
    };
    update();
    if (!hovering) return;
    const timer = setInterval(update, linkPeekPollMs);
    return () => clearInterval(timer);
  }, [hovering, frame]);

  if (!peek) return null;
  return createPortal(
    <div
      data-link-peek=""
      aria-hidden="true"
      className="pointer-events-none fixed z-[1100] flex min-w-0 items-baseline rounded-full bg-ink px-3 py-1 text-[13px] text-canvas shadow"
      style={{ bottom: peek.bottom, left: peek.left, right: peek.right, maxWidth: peek.maxWidth }}
    >
      <span className="min-w-0 shrink-0 truncate font-medium" style={{ maxWidth: "100%" }}>
        {peek.lead}
      </span>
      {peek.rest && <span className="min-w-0 truncate opacity-60">{peek.rest}</span>}
    </div>,
    document.body,
  );
}
