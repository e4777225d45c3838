// An event's notes as text: line breaks kept, web links as buttons that open
// outside, at most eight lines until "Show more".
import { useLayoutEffect, useRef, useState } from "react";
import { openExternalLink } from "../reader/links";
import { lineClampStyle } from "./timeGrid";

// A full stop or comma after a link stays text.
const linkPattern = /https?:\/\/[^\s<>()]*[^\s<>().,;:!?]/gi;

export type NotePart = { text: string } | { link: string };

export function noteParts(text: string): NotePart[] {
  const parts: NotePart[] = [];
  let at = 0;
  for (const match of text.matchAll(linkPattern)) {
    const index = match.index ?? 0;
    if (index > at) parts.push({ text: text.slice(at, index) });
    parts.push({ link: match[0] });
    at = index + match[0].length;
  }
  if (at < text.length) parts.push({ text: text.slice(at) });
  return parts;
}

const clampedLines = 8;

export function NotesText({ text }: { text: string }) {
  const box = useRef<HTMLDivElement>(null);
  const [expanded, setExpanded] = useState(false);
  const [overflows, setOverflows] = useState(false);
  useLayoutEffect(() => {
    const el = box.current;
    if (el && !expanded) setOverflows(el.scrollHeight > el.clientHeight + 1);
  }, [text, expanded]);
  return (
    <div className="px-2 py-1">
      <div
        ref={box}
        className="text-[13px] break-words whitespace-pre-wrap text-ink"
        style={expanded ? undefined : { ...lineClampStyle(clampedLines), whiteSpace: "pre-wrap" }}
      >
        {noteParts(text).map((part, i) =>
          "link" in part ? (
            <button
              key={i}
              type="button"
              onClick={() => openExternalLink(part.link)}
              className="inline break-all text-left text-accent underline"
            >
              {part.link}
            </button>
          ) : (
            <span key={i}>{part.text}</span>
          ),
        )}
      </div>
      {(overflows || expanded) && (
        <button type="button" onClick={() => setExpanded((e) => !e)} className="mt-0.5 text-xs text-muted hover:text-ink">
          {expanded ? "Show less" : "Show more"}
        </button>
      )}
    </div>
  );
}
