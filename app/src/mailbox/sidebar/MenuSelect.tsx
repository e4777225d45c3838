// A compact select for the header: a toggle showing the chosen option and a
// list of options under it, right-aligned. The host keeps it open or closed.
import { useEffect, useRef, type KeyboardEvent } from "react";
import { Check, ChevronDown } from "lucide-react";

export interface MenuSelectOption {
  value: string;
  label: string;
}

export interface MenuSelectProps {
  label: string;
  options: readonly MenuSelectOption[];
  value: string;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onChange: (value: string) => void;
  muted?: boolean;
}

export function MenuSelect({ label, options, value, open, onOpenChange, onChange, muted = false }: MenuSelectProps) {
  const rootRef = useRef<HTMLDivElement>(null);
  const toggleRef = useRef<HTMLButtonElement>(null);
  const shown = options.find((o) => o.value === value) ?? options[0];
  const latest = useRef(onOpenChange);
  latest.current = onOpenChange;

  useEffect(() => {
    if (!open) return;
    rootRef.current?.querySelector<HTMLButtonElement>('[role="option"][aria-selected="true"]')?.focus();
    const onPress = (event: MouseEvent) => {
      if (!rootRef.current?.contains(event.target as Node)) latest.current(false);
    };
    window.addEventListener("mousedown", onPress);
    return () => window.removeEventListener("mousedown", onPress);
  }, [open]);

  const onKeyDown = (event: KeyboardEvent) => {
    if (!open) return;
    if (event.key === "Escape") {
      event.preventDefault();
      onOpenChange(false);
      toggleRef.current?.focus();
      return;
    }
    if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
    const items = [...(rootRef.current?.querySelectorAll<HTMLButtonElement>('[role="option"]') ?? [])];
    const at = items.indexOf(document.activeElement as HTMLButtonElement);
    if (at < 0) return;
    event.preventDefault();
    items[Math.min(items.length - 1, Math.max(0, at + (event.key === "ArrowDown" ? 1 : -1)))]?.focus();
  };

  return (
    <div ref={rootRef} className="relative" data-header-menu="" onKeyDown={onKeyDown}>
      <button
        ref={toggleRef}
        type="button"
        className={`flex h-7 items-center gap-1 rounded-md px-2 text-xs hover:bg-hover ${muted ? "text-muted" : "text-ink"}`}
        aria-label={`${label}: ${shown?.label ?? ""}`}
        aria-expanded={open}
        aria-haspopup="listbox"
        onClick={() => onOpenChange(!open)}
      >
        <span className="truncate">{shown?.label}</span>
        <ChevronDown size={12} aria-hidden className={`shrink-0 transition-transform ${open ? "rotate-180" : ""}`} />
      </button>
      {open && (
        <div
          role="listbox"
          aria-label={label}
          className="anim-overlay-in absolute top-full right-0 z-30 mt-1.5 min-w-[9rem] rounded-lg border border-line bg-elevated p-1 shadow-xl"
        >
          {options.map((option) => {
            const selected = option.value === shown?.value;
            return (
              <button
                key={option.value}
                type="button"
                role="option"
                aria-selected={selected}
                tabIndex={selected ? 0 : -1}
                className="flex w-full items-center justify-end gap-2 rounded-md px-2 py-1.5 text-right text-xs text-ink hover:bg-hover focus-visible:bg-hover focus-visible:outline-none"
                onClick={() => {
                  onChange(option.value);
                  onOpenChange(false);
                }}
              >
                <span className="truncate">{option.label}</span>
                <Check size={12} aria-hidden className={selected ? "" : "invisible"} />
              </button>
            );
          })}
        </div>
      )}
    </div>
  );
}
