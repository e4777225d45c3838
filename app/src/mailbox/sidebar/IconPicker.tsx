// The grid of icons a category or smart folder may carry: inline in a form,
// or floating at a point. A radio group moved through with the arrow keys.
import { useEffect, useRef, type KeyboardEvent } from "react";
import { folderIconChoices } from "./folderIcons";

export interface IconPickerProps {
  value: string;
  onPick: (name: string) => void;
  at?: { x: number; y: number };
  onClose?: () => void;
}

const columns = 6;
export const iconPickerAnchor = "data-icon-picker-anchor";

export function IconPicker({ value, onPick, at, onClose }: IconPickerProps) {
  const gridRef = useRef<HTMLDivElement>(null);
  const current = Math.max(0, folderIconChoices.findIndex((c) => c.name === value));
  const latestClose = useRef(onClose);
  latestClose.current = onClose;

  const floating = at !== undefined;
  // On opening, the current icon takes the focus; a press outside closes.
  useEffect(() => {
    if (!floating) return;
    gridRef.current?.querySelectorAll<HTMLButtonElement>('[role="radio"]')[current]?.focus();
    const onPress = (event: MouseEvent) => {
      const target = event.target as Element | null;
      if (gridRef.current?.contains(target as Node)) return;
      if (target instanceof Element && target.closest(`[${iconPickerAnchor}]`)) return;
      latestClose.current?.();
    };
    window.addEventListener("mousedown", onPress);
    return () => window.removeEventListener("mousedown", onPress);
  }, [floating]);

  const move = (event: KeyboardEvent<HTMLButtonElement>, index: number) => {
    const step = { ArrowRight: 1, ArrowLeft: -1, ArrowDown: columns, ArrowUp: -columns }[event.key];
    if (step === undefined) return;
    event.preventDefault();
    const next = Math.min(folderIconChoices.length - 1, Math.max(0, index + step));
    gridRef.current?.querySelectorAll<HTMLButtonElement>('[role="radio"]')[next]?.focus();
  };

  const grid = (
    <div ref={gridRef} role="radiogroup" aria-label="View icon" className="grid w-max grid-cols-6 gap-0.5">
      {folderIconChoices.map((choice, i) => {
        const Icon = choice.icon;
        const checked = choice.name === value;
        return (
          <button
            key={choice.name}
            type="button"
            role="radio"
            aria-checked={checked}
            aria-label={choice.label}
            title={choice.label}
            tabIndex={i === current ? 0 : -1}
            className={`flex size-7 items-center justify-center rounded-md text-muted hover:bg-hover hover:text-ink focus-visible:outline-2 focus-visible:outline-accent ${
              checked ? "bg-hover text-ink" : ""
            }`}
            onClick={() => onPick(choice.name)}
            onKeyDown={(event) => move(event, i)}
          >
            <Icon size={15} aria-hidden />
          </button>
        );
      })}
    </div>
  );

  if (!at) return grid;
  return (
    <div
      className="anim-overlay-in fixed z-50 rounded-lg border border-line bg-elevated p-1.5 shadow-xl"
      style={{ left: Math.min(at.x, window.innerWidth - 200), top: Math.min(at.y, window.innerHeight - 140) }}
    >
      {grid}
    </div>
  );
}
