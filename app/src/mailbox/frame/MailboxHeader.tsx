// The header row: the rail button and the folder switch menu, the search box,
// and Compose and the fetch button. It is also the window's drag region.
import { memo, type KeyboardEvent } from "react";
import { PanelLeft, RefreshCw, Search, SquarePen } from "lucide-react";
import { dragRegion } from "../../core/dragRegion";
import { shortcutHint, useKeymapVersion } from "../../core/keymap";
import { FolderSwitchMenu } from "../sidebar/FolderSwitchMenu";
import type { SwitchSection } from "../sidebar/sidebarModel";
import { overlayHeaderInset } from "./layout";

export interface MailboxHeaderProps {
  title: string;
  sections: readonly SwitchSection[];
  narrow: boolean;
  railWidth: number;
  railHidden: boolean;
  // The day drawer takes the window's top right corner.
  drawerShown: boolean;
  searchText: string;
  onSearch: (text: string, wait: boolean) => void;
  onSearchEnter?: () => void;
  canSend: boolean;
  onCompose: () => void;
  fetching: boolean;
  checking: boolean;
  onFetch: () => void;
  onCycleRail: () => void;
}

function overlayTitleBar(): boolean {
  return document.documentElement.getAttribute("data-titlebar") === "overlay";
}

const iconButton =
  "flex size-8 shrink-0 items-center justify-center rounded-md text-muted hover:bg-hover hover:text-ink focus-visible:outline-2 focus-visible:outline-accent";

// Memoised: nothing here follows the selection.
export const MailboxHeader = memo(function MailboxHeader(props: MailboxHeaderProps) {
  // Hints follow every rebinding.
  useKeymapVersion();
  const { fetching, checking } = props;
  const railHint = shortcutHint("toggleRail");
  const composeHint = shortcutHint("compose");
  const refreshHint = shortcutHint("refresh");
  const fetchTitle = fetching
    ? "Fetching…"
    : checking
      ? "Checking for new mail…"
      : refreshHint
        ? `Fetch mail (${refreshHint})`
        : "Fetch mail";
  const columns = props.narrow
    ? "minmax(0,9rem) minmax(0,1fr) auto"
    : "minmax(9rem,1fr) minmax(0,36rem) minmax(9rem,1fr)";
  const paddingLeft = overlayTitleBar() ? Math.max(16, overlayHeaderInset - props.railWidth) : undefined;
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") props.onSearchEnter?.();
  };

  return (
    <header
      {...dragRegion}
      className={`grid shrink-0 items-center gap-3 px-4 py-3 ${props.drawerShown ? "" : "app-titlebar-end"}`}
      style={{ gridTemplateColumns: columns, paddingLeft }}
    >
      <div {...dragRegion} className="flex min-w-0 items-center gap-1">
        <button
          type="button"
          className={iconButton}
          title={railHint ? `Folders: full, icons, hidden (${railHint})` : "Folders: full, icons, hidden"}
          aria-label="Folders: full, icons, hidden"
          onClick={props.onCycleRail}
        >
          <PanelLeft size={16} aria-hidden />
        </button>
        <FolderSwitchMenu title={props.title} sections={props.sections} />
      </div>
      <label className="relative flex min-w-0 items-center">
        <Search size={14} className="pointer-events-none absolute left-2.5 text-muted" aria-hidden />
        <input
          className="field h-8 w-full pr-2 pl-8 text-sm"
          type="search"
          placeholder="Search"
          aria-label="Search"
          value={props.searchText}
          onChange={(e) => props.onSearch(e.target.value, true)}
          onKeyDown={onKeyDown}
        />
      </label>
      <div {...dragRegion} className="flex items-center justify-end gap-1">
        {props.canSend && props.railHidden && (
          <button
            type="button"
            className={iconButton}
            title={composeHint ? `Compose (${composeHint})` : "Compose"}
            aria-label="Compose"
            onClick={props.onCompose}
          >
            <SquarePen size={16} aria-hidden />
          </button>
        )}
        <button
          type="button"
          className={`${iconButton} disabled:opacity-60`}
          title={fetchTitle}
          aria-label={fetching || checking ? "Fetching mail" : "Fetch mail"}
          disabled={fetching}
          onClick={props.onFetch}
        >
          <RefreshCw size={16} aria-hidden className={fetching || checking ? "animate-spin" : ""} />
        </button>
      </div>
    </header>
  );
});
