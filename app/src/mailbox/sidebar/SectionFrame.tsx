// A rail section that can be dragged by its header row and dropped on
// another section. Only a drag that started in this rail counts: the dragged
// key is held in memory, so a drop from elsewhere never changes the order.
import { useRef, useState, type DragEvent, type ReactNode } from "react";
import { sectionDragType, type SectionKey } from "./sidebarModel";

export interface SectionDropLine {
  key: SectionKey;
  after: boolean;
}

export interface SectionDrag {
  // The section being dragged in this rail, or null.
  dragging: SectionKey | null;
  line: SectionDropLine | null;
  start: (key: SectionKey, event: DragEvent) => void;
  over: (line: SectionDropLine) => void;
  leave: (key: SectionKey) => void;
  drop: (target: SectionDropLine) => void;
  end: () => void;
}

// The drag state of one rail; `onDrop` gets the dragged key and where it went.
export function useSectionDrag(onDrop: (dragged: SectionKey, target: SectionDropLine) => void): SectionDrag {
  const dragged = useRef<SectionKey | null>(null);
  const [dragging, setDragging] = useState<SectionKey | null>(null);
  const [line, setLine] = useState<SectionDropLine | null>(null);
  const end = () => {
    dragged.current = null;
    setDragging(null);
    setLine(null);
  };
  return {
    dragging,
    line,
    start(key, event) {
      dragged.current = key;
      event.dataTransfer.setData(sectionDragType, key);
      event.dataTransfer.effectAllowed = "move";
      setDragging(key);
    },
    over: (next) => setLine((prev) => (prev && prev.key === next.key && prev.after === next.after ? prev : next)),
    leave: (key) => setLine((prev) => (prev?.key === key ? null : prev)),
    drop(target) {
      const key = dragged.current;
      end();
      if (key !== null && key !== target.key) onDrop(key, target);
    },
    end,
  };
}

export interface SectionFrameProps {
  sectionKey: SectionKey;
  drag: SectionDrag;
  // Compact rails do not move sections.
  movable: boolean;
  children: ReactNode;
}

export function SectionFrame({ sectionKey, drag, movable, children }: SectionFrameProps) {
  const accepts = movable && drag.dragging !== null && drag.dragging !== sectionKey;
  const where = (event: DragEvent<HTMLElement>) => {
    const box = event.currentTarget.getBoundingClientRect();
    return { key: sectionKey, after: event.clientY > box.top + box.height / 2 };
  };
  const line = drag.line?.key === sectionKey ? drag.line : null;
  return (
    <section
      className={`relative mt-3 ${drag.dragging === sectionKey ? "opacity-50" : ""}`}
      data-section={sectionKey}
      onDragOver={(event) => {
        if (!accepts) return;
        event.preventDefault();
        event.dataTransfer.dropEffect = "move";
        drag.over(where(event));
      }}
      onDragLeave={(event) => {
        if (!accepts) return;
        if (!event.currentTarget.contains(event.relatedTarget as Node | null)) drag.leave(sectionKey);
      }}
      onDrop={(event) => {
        // Foreign drops are left alone; only this rail's own drag is taken.
        if (!accepts) return;
        event.preventDefault();
        drag.drop(where(event));
      }}
    >
      {line && (
        <div
          aria-hidden
          className={`pointer-events-none absolute inset-x-1 h-0.5 rounded-full bg-accent ${line.after ? "-bottom-1" : "-top-1"}`}
        />
      )}
      {children}
    </section>
  );
}

// The props of a section's header row that start and end its drag.
export function sectionHandle(drag: SectionDrag, key: SectionKey, movable: boolean) {
  if (!movable) return {};
  return {
    draggable: true,
    title: "Drag to move this section",
    onDragStart: (event: DragEvent) => drag.start(key, event),
    onDragEnd: () => drag.end(),
  };
}
