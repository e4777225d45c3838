// The foldable heading of a rail section.
import { ChevronDown } from "lucide-react";

export interface SidebarSectionHeaderProps {
  label: string;
  folded: boolean;
  // Keeps its place but is not seen.
  hidden?: boolean;
  onToggle: () => void;
  count?: number;
}

export function SidebarSectionHeader({ label, folded, hidden = false, onToggle, count }: SidebarSectionHeaderProps) {
  return (
    <button
      type="button"
      className={`flex h-6 min-w-0 flex-1 items-center gap-1 rounded px-2 text-micro font-semibold tracking-wider text-muted uppercase hover:text-ink ${
        hidden ? "invisible" : ""
      }`}
      title={`${label}: ${folded ? "show" : "hide"}`}
      aria-expanded={!folded}
      onClick={onToggle}
    >
      <ChevronDown size={11} aria-hidden className={`shrink-0 transition-transform ${folded ? "-rotate-90" : ""}`} />
      <span className="truncate">{label}</span>
      {folded && count !== undefined && count !== 0 && <span className="ml-auto font-normal tabular-nums">{count}</span>}
    </button>
  );
}
