// The vertical drag handle between two columns. It only reports horizontal
// movement; the host clamps, snaps or switches modes.
import { useRef, useState, type MouseEvent as ReactMouseEvent } from "react";

export interface ColumnResizerProps {
  // The x distance since the previous pointer event, positive to the right.
  onResize: (deltaX: number) => void;
  onResizeStart?: () => void;
  onResizeEnd?: () => void;
  collapsed?: boolean;
  fixed?: boolean;
}

export function ColumnResizer({ onResize, onResizeStart, onResizeEnd, collapsed = false, fixed = false }: ColumnResizerProps) {
  const [dragging, setDragging] = useState(false);
  // The latest callbacks: a drag runs until the release, across renders and
  // even after the host has hidden or removed the handle.
  const latest = useRef({ onResize, onResizeEnd });
  latest.current = { onResize, onResizeEnd };
  const start = (event: ReactMouseEvent) => {
    event.preventDefault();
    let x = event.clientX;
    const body = document.body.style;
    const saved = { cursor: body.cursor, userSelect: body.userSelect };
    body.cursor = "col-resize";
    body.userSelect = "none";
    setDragging(true);
    onResizeStart?.();
    const move = (e: MouseEvent) => {
      const delta = e.clientX - x;
      x = e.clientX;
      latest.current.onResize(delta);
    };
    const up = () => {
      window.removeEventListener("mousemove", move);
      window.removeEventListener("mouseup", up);
      body.cursor = saved.cursor;
      body.userSelect = saved.userSelect;
      setDragging(false);
      latest.current.onResizeEnd?.();
    };
    window.addEventListener("mousemove", move);
    window.addEventListener("mouseup", up);
  };

  return (
    <div className="relative w-0 shrink-0 self-stretch" data-column-resizer="">
      {!collapsed && !fixed && (
        <div
          role="separator"
          aria-orientation="vertical"
          className="group absolute inset-y-0 -left-1 z-30 w-2 cursor-col-resize"
          data-dragging={dragging ? "" : undefined}
          onMouseDown={start}
        >
          <div
            className={`absolute inset-y-0 left-1/2 -translate-x-1/2 transition-[width,background-color] duration-100 ${
              dragging ? "w-0.5 bg-accent" : "w-px bg-transparent group-hover:w-0.5 group-hover:bg-accent"
            }`}
          />
        </div>
      )}
    </div>
  );
}
