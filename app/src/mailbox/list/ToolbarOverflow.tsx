// A row of action buttons that puts the ones that do not fit behind a
// "More actions" menu, measuring each button in a hidden copy.
import { useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { Ellipsis } from "lucide-react";
import { ContextMenu, type ContextMenuItem } from "../../core/ContextMenu";

export interface ToolbarAction {
  key: string;
  node: ReactNode;
  item: ContextMenuItem;
}

export interface ToolbarOverflowProps {
  actions: ToolbarAction[];
  menuAt: { x: number; y: number } | null;
  onMenu: (at: { x: number; y: number } | null) => void;
}

export const toolbarGap = 4;
export const moreButtonRoom = 32;

// How many actions fit in `width`, given each action's width.
export function fittingActions(widths: readonly number[], width: number): number {
  let used = 0;
  for (let i = 0; i < widths.length; i++) {
    const next = used + (i > 0 ? toolbarGap : 0) + widths[i]!;
    const more = i < widths.length - 1 ? moreButtonRoom : 0;
    if (next + more > width) return i;
    used = next;
  }
  return widths.length;
}

export function ToolbarOverflow({ actions, menuAt, onMenu }: ToolbarOverflowProps) {
  const barRef = useRef<HTMLDivElement>(null);
  const measureRef = useRef<HTMLDivElement>(null);
  const moreRef = useRef<HTMLButtonElement>(null);
  const [fit, setFit] = useState(actions.length);

  useLayoutEffect(() => {
    const bar = barRef.current;
    const measure = measureRef.current;
    if (!bar || !measure) return;
    const run = () => {
      const widths = [...measure.children].map((c) => (c as HTMLElement).getBoundingClientRect().width);
      setFit(fittingActions(widths, bar.getBoundingClientRect().width));
    };
    run();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(run);
    observer.observe(bar);
    return () => observer.disconnect();
  });

  const overflowed = actions.slice(fit);
  useLayoutEffect(() => {
    if (overflowed.length === 0 && menuAt) onMenu(null);
  }, [overflowed.length, menuAt, onMenu]);

  return (
    <div ref={barRef} className="relative flex min-w-0 flex-1 items-center justify-end gap-1">
      <div ref={measureRef} aria-hidden className="pointer-events-none invisible absolute flex gap-1">
        {actions.map((a) => (
          <span key={a.key} className="flex">
            {a.node}
          </span>
        ))}
      </div>
      {actions.slice(0, fit).map((a) => (
        <span key={a.key} className="flex">
          {a.node}
        </span>
      ))}
      {overflowed.length > 0 && (
        <button
          ref={moreRef}
          type="button"
          aria-label="More actions"
          title="More actions"
          aria-haspopup="menu"
          aria-expanded={!!menuAt}
          className="flex h-6 w-7 items-center justify-center rounded-md text-muted hover:bg-hover hover:text-ink"
          onClick={() => {
            if (menuAt) {
              onMenu(null);
              return;
            }
            const box = moreRef.current!.getBoundingClientRect();
            onMenu({ x: box.right - 176, y: box.bottom + 4 });
          }}
        >
          <Ellipsis size={14} />
        </button>
      )}
      {menuAt && overflowed.length > 0 && (
        <ContextMenu x={menuAt.x} y={menuAt.y} items={overflowed.map((a) => a.item)} onClose={() => onMenu(null)} />
      )}
    </div>
  );
}
