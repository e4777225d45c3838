// One block of an hour grid, as the day panel and the week page draw it: its
// look and text, a press that starts a move (a click selects), and the
// resize handle at its foot when it may be moved.
import { memo } from "react";
import { BlockContent, dayBlockLook } from "./BlockContent";
import { responseSuffix } from "./calendarColours";
import { ResizeHandle } from "./DragGhost";
import type { CalendarEvent } from "./events";
import { blockTimeText, hourHeight, type TimeBlock } from "./timeGrid";
import type { EventDrag } from "./useEventDrag";

export type BlockDrag = Pick<EventDrag, "start" | "justDragged">;

export interface GridBlockProps {
  block: TimeBlock;
  selected: boolean;
  // Drawn faded while a drag proposes its new place.
  moving: boolean;
  movable: boolean;
  onSelect: (event: CalendarEvent) => void;
  // None on a day that is drawn but not shown (the day panel's neighbours):
  // its blocks take no pointer and no focus.
  drag: BlockDrag | null;
  // A drag may carry it to another day column.
  columns: boolean;
}

// Memoised: a grid draws again only the blocks whose props changed.
export const GridBlock = memo(function GridBlock({ block, selected, moving, movable, onSelect, drag, columns }: GridBlockProps) {
  const look = dayBlockLook(block, selected);
  const place = {
    top: block.top + 1,
    height: block.height - 2,
    left: `${(block.column / block.columns) * 100}%`,
    width: `calc(${100 / block.columns}% - 2px)`,
    // Placed and sized from outside and clipped: its text never moves
    // another block.
    contain: "size layout style",
    ...look.style,
  } as const;
  const live = drag !== null;
  const className = `${live ? "pointer-events-auto" : "pointer-events-none"} absolute overflow-hidden rounded px-1.5 py-0.5 text-left text-[11px] leading-tight text-ink ${look.className}`;
  const event = block.event;
  if (!event) {
    return (
      <div className={className} style={place} data-block={block.key} onPointerDown={(e) => e.stopPropagation()}>
        <BlockContent block={block} />
      </div>
    );
  }
  return (
    <button
      type="button"
      data-block={block.key}
      aria-pressed={selected}
      tabIndex={live ? undefined : -1}
      title={`${event.title || "Busy"} ${blockTimeText(block)}${responseSuffix(event.response)}`}
      className={className}
      style={moving ? { ...place, opacity: 0.35 } : place}
      onPointerDown={(e) => {
        e.stopPropagation();
        drag?.start(e, event, { hourPx: hourHeight, columns, edge: false });
      }}
      onClick={() => {
        if (!drag?.justDragged()) onSelect(event);
      }}
    >
      <BlockContent block={block} />
      {movable && drag && <ResizeHandle block={block} event={event} drag={drag} columns={columns} />}
    </button>
  );
});
