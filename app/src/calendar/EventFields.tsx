// The small, borderless fields the event forms, the event detail and the
// invitation card are built from. They keep no data of their own: every
// change goes out through `onChange`.
import { useLayoutEffect, useRef, type ReactNode, type SelectHTMLAttributes } from "react";
import { ChevronDown, PanelRight, PictureInPicture2, X, type LucideIcon } from "lucide-react";
import { IconButton } from "../core/IconButton";

// Borderless and transparent, small ink text, the hover ground on hover and focus.
export const fieldLook =
  "rounded-md border-0 bg-transparent px-2 py-1 text-[13px] text-ink outline-none placeholder:text-muted hover:bg-hover focus:bg-hover focus-visible:outline-none";

export interface PanelHeaderProps {
  label: string;
  // The docking switch of the week view's panels.
  dock?: { docked: boolean; toggle: () => void };
  onClose: () => void;
}

export function PanelHeader({ label, dock, onClose }: PanelHeaderProps) {
  return (
    <div className="flex items-center gap-1">
      <span className="min-w-0 flex-1 truncate text-xs font-medium text-muted">{label}</span>
      {dock && (
        <IconButton
          size="sm"
          label={dock.docked ? "Show beside the event" : "Show on the right"}
          icon={dock.docked ? PictureInPicture2 : PanelRight}
          onClick={dock.toggle}
        />
      )}
      <IconButton size="sm" label="Close (Esc)" icon={X} onClick={onClose} />
    </div>
  );
}

export function DetailRow({ icon: Icon, children, top = false }: { icon: LucideIcon; children: ReactNode; top?: boolean }) {
  return (
    <div className={`flex gap-2 ${top ? "items-start" : "items-center"}`}>
      <span className={`flex w-6 shrink-0 justify-center text-muted ${top ? "h-6 items-center" : ""}`}>
        <Icon size={15} aria-hidden />
      </span>
      <div className="min-w-0 flex-1">{children}</div>
    </div>
  );
}

export function SelectField({ className, children, ...props }: SelectHTMLAttributes<HTMLSelectElement>) {
  return (
    <div className="relative w-full">
      <select
        {...props}
        className={`${fieldLook} w-full appearance-none pr-7 disabled:cursor-wait ${className ?? ""}`}
      >
        {children}
      </select>
      <ChevronDown size={14} aria-hidden className="pointer-events-none absolute top-1/2 right-2 -translate-y-1/2 text-muted" />
    </div>
  );
}

export function TextField({ value, onChange, placeholder }: { value: string; onChange: (text: string) => void; placeholder: string }) {
  return (
    <input
      type="text"
      value={value}
      placeholder={placeholder}
      aria-label={placeholder}
      onChange={(e) => onChange(e.target.value)}
      className={`${fieldLook} w-full`}
    />
  );
}

const notesMaxHeight = 320;

// One row at first, growing with its text up to 320 px.
export function NotesField({ value, onChange }: { value: string; onChange: (text: string) => void }) {
  const area = useRef<HTMLTextAreaElement>(null);
  useLayoutEffect(() => {
    const el = area.current;
    if (!el) return;
    el.style.height = "auto";
    el.style.height = `${Math.min(el.scrollHeight, notesMaxHeight)}px`;
  }, [value]);
  return (
    <textarea
      ref={area}
      rows={1}
      value={value}
      placeholder="Add notes"
      aria-label="Notes"
      onChange={(e) => onChange(e.target.value)}
      className={`${fieldLook} block w-full resize-none`}
    />
  );
}

export function BusySelect({ value, onChange }: { value: boolean; onChange: (busy: boolean) => void }) {
  return (
    <SelectField aria-label="Busy or free" value={value ? "busy" : "free"} onChange={(e) => onChange(e.target.value === "busy")}>
      <option value="busy">Busy</option>
      <option value="free">Free</option>
    </SelectField>
  );
}
