// The slash menu: a list of block styles (and "Share free times") at the
// caret. The editor keeps the focus; keys reach the menu through the editor.
import { useEffect, useRef } from "react";
import { createPortal } from "react-dom";
import type { BlockStyle } from "./blockStyles";
import { slashMenuMaxHeight, slashMenuPlacement, slashMenuWidth } from "./slashMenu";

export interface SlashMenuProps {
  items: readonly BlockStyle[];
  active: number;
  anchor: { left: number; top: number; bottom: number };
  onHover: (index: number) => void;
  onPick: (item: BlockStyle) => void;
}

export function StyleGlyph({ glyph }: { glyph: BlockStyle["glyph"] }) {
  if (typeof glyph === "string") return <span className="text-[11px] font-semibold">{glyph}</span>;
  const Icon = glyph;
  return <Icon size={14} aria-hidden />;
}

export function SlashMenu({ items, active, anchor, onHover, onPick }: SlashMenuProps) {
  const listRef = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const option = listRef.current?.querySelectorAll<HTMLElement>('[role="option"]')[active];
    option?.scrollIntoView?.({ block: "nearest" });
  }, [active]);
  const place = slashMenuPlacement(anchor, window.innerWidth, window.innerHeight);
  return createPortal(
    <div
      ref={listRef}
      role="listbox"
      aria-label="Block styles"
      className="fixed z-50 overflow-y-auto rounded-lg border border-line bg-elevated p-1 text-ink shadow-xl"
      style={{ width: slashMenuWidth, maxHeight: slashMenuMaxHeight, left: place.left, top: place.top, bottom: place.bottom }}
    >
      {items.map((item, index) => (
        <div
          key={item.id}
          role="option"
          tabIndex={-1}
          aria-selected={index === active}
          className={`flex cursor-default items-center gap-2.5 rounded-md px-2 py-1.5 text-[13px] ${index === active ? "bg-hover" : ""}`}
          onMouseDown={(event) => event.preventDefault()}
          onMouseEnter={() => onHover(index)}
          onClick={() => onPick(item)}
        >
          <span className="flex size-6 shrink-0 items-center justify-center rounded border border-line text-muted">
            <StyleGlyph glyph={item.glyph} />
          </span>
          <span className="min-w-0 flex-1 truncate">{item.label}</span>
          {item.keyHint && <span className="shrink-0 text-[11px] text-muted">{item.keyHint}</span>}
        </div>
      ))}
    </div>,
    document.body,
  );
}
