// What a drag draws on the hour grid: its proposal and the handle at the
// bottom of a block that changes the event's end.
import { formatClock } from "../core/dates";
import { calendarKey, eventBlockStyle } from "./calendarColours";
import { quarterHourMs } from "./eventDrag";
import type { CalendarEvent } from "./events";
import { eventTime } from "./eventTime";
import { gridOffset, hourHeight, nextMidnight, type TimeBlock } from "./timeGrid";
import type { EventDrag } from "./useEventDrag";

// The proposal of a drag, above everything in the column of the day it starts on.
export function DragGhost({ proposal, day }: { proposal: NonNullable<EventDrag["ghost"]>; day: number }) {
  const top = gridOffset(proposal.start, day);
  const bottom = gridOffset(Math.min(proposal.end, nextMidnight(day)), day);
  const event = proposal.event;
  return (
    <div
      data-testid="drag-ghost"
      className="pointer-events-none absolute right-0.5 left-0.5 z-30 overflow-hidden rounded px-1.5 py-0.5 text-[11px] leading-tight text-ink shadow-2xl"
      style={{
        // Moved by a transform on a layer of its own: following the pointer
        // repaints neither the crowd of blocks beneath nor its shadow.
        top: 0,
        transform: `translateY(${top + 1}px)`,
        willChange: "transform",
        height: Math.max(18, bottom - top - 2),
        ...eventBlockStyle(calendarKey(event.accountId, event.calendar), true, null),
      }}
    >
      <div className="truncate font-medium">{event.title || "Busy"}</div>
      <div className="truncate text-muted">
        {formatClock(proposal.start)}–{formatClock(proposal.end)}
      </div>
    </div>
  );
}

// Only where the event ends in this column and lasts at least a quarter hour.
export function ResizeHandle({
  block,
  event,
  drag,
  columns,
}: {
  block: TimeBlock;
  event: CalendarEvent;
  drag: Pick<EventDrag, "start">;
  columns: boolean;
}) {
  if (block.end !== eventTime(event.end, false) || block.end - block.start < quarterHourMs) return null;
  return (
    <span
      aria-hidden
      data-resize-handle
      className="absolute inset-x-0 bottom-0 h-1.5 cursor-ns-resize"
      onPointerDown={(e) => {
        e.stopPropagation();
        drag.start(e, event, { hourPx: hourHeight, columns, edge: true });
      }}
    />
  );
}
