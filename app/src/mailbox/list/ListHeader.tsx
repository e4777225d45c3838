// The sticky header of the list pane: the split strip with its filters, the
// filter switches of folder and category views, the search line, or the bulk
// bar while threads are checked.
import { memo, useState, type ReactNode } from "react";
import { shortcutHint, useKeymapVersion } from "../../core/keymap";
import type { AccountInfo } from "../api";
import {
  accountFilterInForce,
  setAccountFilter,
  setAttachmentsOnly,
  setUnreadOnly,
  setViewsUnreadOnly,
  type FilterFlags,
} from "../filters";
import { accountDisplayName } from "../../settings/accountNames";
import { MenuSelect } from "../sidebar/MenuSelect";
import type { InboxSplit } from "../splits";
import { isArrivals, sameView, type View } from "../views";
import { AttachmentsOnlyToggle, UnreadOnlyToggle } from "./FilterToggles";
import { ToolbarOverflow, type ToolbarAction } from "./ToolbarOverflow";
import { useEdgeFade } from "./useEdgeFade";
import { useScreenLayer } from "../keys/screenLayers";

// The checked threads as the bulk bar tells them; null while none is checked.
export interface CheckedSummary {
  count: number;
  shownCount: number;
  // Some shown thread is not checked.
  unchecked: boolean;
}

// Only what the header shows, so that moving the selection leaves it alone.
export interface ListHeaderProps {
  view: View;
  flags: FilterFlags;
  accounts: readonly AccountInfo[];
  searchText: string;
  checked: CheckedSummary | null;
  splits: InboxSplit[];
  canModify: boolean;
  bulkActions: ToolbarAction[];
  bulkMenuAt: { x: number; y: number } | null;
  onBulkMenu: (at: { x: number; y: number } | null) => void;
  onChangeView: (view: View) => void;
  onCheckAll: () => void;
  onClearChecked: () => void;
  onSaveAsView?: (query: string) => void;
}

// The value of "All accounts" in the account menu.
const allAccounts = "";

function Bar({ children }: { children: ReactNode }) {
  return (
    <div className="@container sticky top-0 z-10 flex min-h-10 items-center gap-2 bg-canvas px-4 py-1.5">{children}</div>
  );
}

export const ListHeader = memo(function ListHeader(props: ListHeaderProps) {
  const { splits, view, flags, accounts, checked } = props;
  // Hints follow every rebinding.
  useKeymapVersion();
  const searching = props.searchText.trim() !== "";
  const fade = useEdgeFade();
  const [accountMenuOpen, setAccountMenuOpen] = useState(false);
  useScreenLayer("accountMenu", accountMenuOpen ? () => setAccountMenuOpen(false) : null);

  if (checked) {
    const hint = shortcutHint("selectAll");
    return (
      <Bar>
        <span className="shrink-0 text-sm text-ink">{checked.count} selected</span>
        {checked.unchecked && (
          <button
            type="button"
            className="shrink-0 text-xs text-muted hover:text-ink"
            title={hint ? `Select all (${hint})` : "Select all"}
            onClick={props.onCheckAll}
          >
            Select all {checked.shownCount}
          </button>
        )}
        <button
          type="button"
          className="shrink-0 text-xs text-muted hover:text-ink"
          title="Clear selection (Esc)"
          onClick={props.onClearChecked}
        >
          Unselect
        </button>
        {props.canModify && (
          <ToolbarOverflow actions={props.bulkActions} menuAt={props.bulkMenuAt} onMenu={props.onBulkMenu} />
        )}
      </Bar>
    );
  }

  if (searching) {
    const query = props.searchText.trim();
    return (
      <Bar>
        <span className="min-w-0 flex-1 truncate font-mono text-xs text-muted" title={query}>
          {query}
        </span>
        {props.onSaveAsView && (
          <button
            type="button"
            className="shrink-0 text-xs text-muted hover:text-ink"
            onClick={() => props.onSaveAsView?.(query)}
          >
            Save as view
          </button>
        )}
      </Bar>
    );
  }

  const isSplit = splits.some((s) => sameView(s.view, view));
  if (isSplit) {
    const filtered = accountFilterInForce(flags.accountFilter, accounts);
    const showAccounts = accounts.length > 1 && (isArrivals(view) || view.kind === "mailbox");
    return (
      <Bar>
        {splits.length > 1 && (
          <div
            ref={fade}
            role="tablist"
            aria-label="Inbox splits"
            className="edge-fade flex min-w-0 flex-1 gap-1 overflow-x-auto [scrollbar-width:none]"
          >
            {splits.map((split) => {
              const current = sameView(split.view, view);
              return (
                <button
                  key={split.label}
                  type="button"
                  role="tab"
                  tabIndex={-1}
                  aria-selected={current}
                  title="Tab / Shift+Tab to switch"
                  className={`flex shrink-0 items-center gap-1 rounded-full px-2.5 py-0.5 text-xs ${
                    current ? "bg-elevated text-ink" : "text-muted hover:text-ink"
                  }`}
                  onClick={() => props.onChangeView(split.view)}
                >
                  {split.label}
                  {split.count > 0 && <span className="tabular-nums text-muted">{split.count}</span>}
                </button>
              );
            })}
          </div>
        )}
        <div className="ml-auto flex shrink-0 items-center gap-2">
          {showAccounts && (
            // Capped: the longest account label would otherwise crowd out the splits.
            <div className="max-w-[9rem] min-w-0">
              <MenuSelect
                label="Account"
                options={[
                  { value: allAccounts, label: "All accounts" },
                  ...accounts.map((a) => ({ value: String(a.id), label: accountDisplayName(a, accounts) })),
                ]}
                value={filtered === null ? allAccounts : String(filtered)}
                open={accountMenuOpen}
                onOpenChange={setAccountMenuOpen}
                onChange={(value) => setAccountFilter(value === allAccounts ? null : Number(value))}
                muted={filtered === null}
              />
            </div>
          )}
          <AttachmentsOnlyToggle on={flags.attachmentsOnly} onChange={setAttachmentsOnly} />
          {(view.kind === "mailbox" || view.kind === "account") && (
            <UnreadOnlyToggle on={flags.unreadOnly} onChange={setUnreadOnly} />
          )}
        </div>
      </Bar>
    );
  }

  const categoryOutside = view.kind === "category" && !view.inArrivals;
  if (view.kind === "label" || view.kind === "smart" || categoryOutside) {
    return (
      <Bar>
        <div className="ml-auto flex items-center gap-2">
          <AttachmentsOnlyToggle on={flags.attachmentsOnly} onChange={setAttachmentsOnly} />
          <UnreadOnlyToggle
            on={categoryOutside ? flags.viewsUnreadOnly : flags.unreadOnly}
            onChange={categoryOutside ? setViewsUnreadOnly : setUnreadOnly}
          />
        </div>
      </Bar>
    );
  }
  return null;
});
