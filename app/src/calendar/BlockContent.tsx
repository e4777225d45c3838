// How a block of the day panel's grid looks and what it says: its kind
// (draft, waiting create, invitation, declined, free or busy event) decides
// the frame, the height decides how many lines of title and whether the
// time fits.
import type { CSSProperties } from "react";
import { calendarKey, eventBlockStyle } from "./calendarColours";
import { ResponseOutline } from "./ResponseOutline";
import { blockTimeText, fitBlockLines, lineClampStyle, type TimeBlock } from "./timeGrid";

export interface BlockLook {
  className: string;
  style: CSSProperties;
}

const accentTint = (percent: number) => `color-mix(in oklab, var(--accent) ${percent}%, transparent)`;

export function dayBlockLook(block: TimeBlock, selected: boolean): BlockLook {
  if (block.draft === "editing") {
    return { className: "border border-dashed border-accent", style: { background: accentTint(10) } };
  }
  if (block.draft === "pending") return { className: "", style: { background: accentTint(25) } };
  if (block.invite) return { className: "border border-dashed border-accent bg-surface", style: {} };
  const event = block.event;
  if (!event) return { className: "", style: {} };
  const colours = eventBlockStyle(calendarKey(event.accountId, event.calendar), selected, event.response);
  if (event.response === "declined") return { className: "text-muted line-through", style: colours };
  if (!event.busy) {
    return {
      className: "bg-surface",
      style: { border: `1px solid ${accentTint(40)}`, ...(selected ? { background: accentTint(18) } : {}) },
    };
  }
  return { className: "", style: colours };
}

// The drawn height is the laid-out one less 2 px.
export function BlockContent({ block }: { block: TimeBlock }) {
  const { titleLines, time } = fitBlockLines(block.height - 2);
  const event = block.event;
  return (
    <>
      {event && event.busy && (
        <ResponseOutline calendar={calendarKey(event.accountId, event.calendar)} response={event.response} />
      )}
      <span className="block font-medium" style={lineClampStyle(titleLines)}>
        {block.title || "Busy"}
      </span>
      {time && <span className="block truncate text-muted">{blockTimeText(block)}</span>}
    </>
  );
}
