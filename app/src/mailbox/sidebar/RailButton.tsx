// One entry of the rail: icon, label and count, or in the compact rail the
// icon alone with a dot for unread mail.
import type { DragEvent, MouseEvent } from "react";
import { ChevronDown, X, type LucideIcon } from "lucide-react";
import { useRailCompact } from "./railCompact";

export interface RailButtonProps {
  label: string;
  count?: number;
  icon: LucideIcon;
  iconClass?: string;
  active?: boolean;
  onClick: () => void;
  onDelete?: () => void;
  onContextMenu?: (event: MouseEvent) => void;
  onDragOver?: (event: DragEvent) => void;
  onDragLeave?: (event: DragEvent) => void;
  onDrop?: (event: DragEvent) => void;
  dropActive?: boolean;
  depth?: number;
  fold?: { folded: boolean; onToggle: () => void };
  // Replaces the title of an entry whose text the compact rail hides.
  title?: string;
}

const rowClass = (active: boolean, dropActive: boolean) =>
  `group relative flex w-full items-center rounded-md text-[13px] transition-colors ${
    dropActive
      ? "bg-[color-mix(in_oklab,var(--accent)_18%,transparent)] text-ink ring-1 ring-accent ring-inset"
      : active
        ? "bg-rail-active font-medium text-rail-active-ink"
        : "text-ink/85 hover:bg-hover hover:text-ink"
  }`;

export function RailButton(props: RailButtonProps) {
  const compact = useRailCompact();
  const { label, count, icon: Icon, iconClass = "", active = false, dropActive = false, depth = 0, fold } = props;
  const drop = { onDragOver: props.onDragOver, onDragLeave: props.onDragLeave, onDrop: props.onDrop };
  const hasCount = count !== undefined && count > 0;

  if (compact) {
    return (
      <div className={rowClass(active, dropActive)} data-tip-side="right" {...drop}>
        <button
          type="button"
          className="flex h-8 w-full items-center justify-center rounded-md focus-visible:outline-2 focus-visible:outline-accent"
          title={props.title ?? (hasCount ? `${label} (${count})` : label)}
          aria-label={hasCount ? `${label}, ${count} unread` : label}
          aria-current={active ? "page" : undefined}
          onClick={props.onClick}
          onContextMenu={props.onContextMenu}
        >
          <span className="relative">
            <Icon size={15} aria-hidden className={iconClass} />
            {hasCount && <span className="absolute -top-0.5 -right-1 size-1.5 rounded-full bg-ink" aria-hidden />}
          </span>
        </button>
      </div>
    );
  }

  return (
    <div className={rowClass(active, dropActive)} data-tip-side="right" {...drop}>
      <button
        type="button"
        className="flex h-7 min-w-0 flex-1 items-center gap-2.5 rounded-md pr-2 text-left focus-visible:outline-2 focus-visible:outline-accent"
        style={{ paddingLeft: 8 + 16 * depth }}
        aria-current={active ? "page" : undefined}
        onClick={props.onClick}
        onContextMenu={props.onContextMenu}
        title={props.title}
      >
        <Icon size={15} aria-hidden className={`shrink-0 ${iconClass}`} />
        <span className="min-w-0 flex-1 truncate" data-tip={label} data-tip-cut="">
          {label}
        </span>
        {hasCount && (
          <span className={`shrink-0 text-xs text-muted tabular-nums ${props.onDelete ? "group-hover:opacity-0" : ""}`}>{count}</span>
        )}
      </button>
      {props.onDelete && (
        <button
          type="button"
          className="absolute right-1 flex size-5 items-center justify-center rounded text-muted opacity-0 group-hover:opacity-100 hover:bg-hover hover:text-ink focus-visible:opacity-100"
          title="Delete category"
          aria-label="Delete category"
          onClick={(event) => {
            event.stopPropagation();
            props.onDelete?.();
          }}
        >
          <X size={12} aria-hidden />
        </button>
      )}
      {fold && (
        <button
          type="button"
          className="mr-1 flex size-5 shrink-0 items-center justify-center rounded text-muted hover:bg-hover hover:text-ink"
          title={`${fold.folded ? "Show" : "Hide"} the folders in ${label}`}
          aria-label={`${fold.folded ? "Show" : "Hide"} the folders in ${label}`}
          aria-expanded={!fold.folded}
          onClick={(event) => {
            event.stopPropagation();
            fold.onToggle();
          }}
        >
          <ChevronDown size={12} aria-hidden className={`transition-transform ${fold.folded ? "-rotate-90" : ""}`} />
        </button>
      )}
    </div>
  );
}
