// The mailbox screen: one view of the user's mail at a time, its thread list
// and the open thread. The model (`Mailbox`) holds the lists, selection and
// synchronisation; this component puts its parts into the frame.
import { Suspense, useCallback, useDeferredValue, useMemo, useState, type MouseEvent } from "react";
import { X } from "lucide-react";
import { archiveThreadAt, trashThreadAt } from "./actions/removal";
import { markThread, pinThreads, starThreads } from "./actions/marks";
import { snoozeThreads } from "./actions/snooze";
import type { ThreadSummary } from "./api";
import { accountFilterInForce } from "./filters";
import { MailboxFrame } from "./frame/MailboxFrame";
import { MailboxHeader } from "./frame/MailboxHeader";
import { ViewList } from "./frame/ViewList";
import { useScreenKeys } from "./keys/screenKeys";
import { ReaderLazy, SnoozePickerLazy } from "./lazyParts";
import { ListHeader } from "./list/ListHeader";
import { ThreadList, type ThreadListHandlers } from "./list/ThreadList";
import type { ToolbarAction } from "./list/ToolbarOverflow";
import { useMailbox, type Mailbox, type MailboxState } from "./Mailbox";
import { inboxSplits } from "./splits";
import { viewTitle, type View } from "./views";

export interface MailboxScreenProps {
  canModify: boolean;
  canSend: boolean;
}

function bulkActions(box: Mailbox, state: MailboxState, onSnooze: (ids: string[]) => void): ToolbarAction[] {
  if (state.checked.ids.size === 0) return [];
  const ids = () => [...box.getState().checked.ids];
  const checked = state.shown.filter((t) => state.checked.ids.has(t.id));
  const allStarred = checked.every((t) => t.starred === 1);
  const allPinned = checked.every((t) => t.pinned === 1);
  const button = (label: string, run: () => void) => (
    <button type="button" className="rounded-md px-2 py-0.5 text-xs text-muted hover:bg-hover hover:text-ink" onClick={run}>
      {label}
    </button>
  );
  const action = (key: string, label: string, run: () => void): ToolbarAction => ({
    key,
    node: button(label, run),
    item: { label, onClick: run },
  });
  return [
    action("star", allStarred ? "Unstar" : "Star", () => starThreads(box, ids(), !allStarred)),
    action("pin", allPinned ? "Unpin" : "Pin", () => pinThreads(box, ids(), !allPinned)),
    action("snooze", "Snooze", () => onSnooze(ids())),
  ];
}

export function MailboxScreen({ canModify, canSend }: MailboxScreenProps) {
  const [box, state] = useMailbox({ canModify, canSend });
  const [fullView, setFullView] = useState(false);
  const [snoozing, setSnoozing] = useState<string[] | null>(null);
  const [bulkMenuAt, setBulkMenuAt] = useState<{ x: number; y: number } | null>(null);

  const changeView = useCallback((view: View) => box.changeView(view), [box]);
  const handlers = useMemo<ThreadListHandlers>(
    () => ({
      onSelect: (index) => box.select(index),
      onOpenFullView: (index) => {
        box.select(index);
        setFullView(true);
      },
      onToggleCheck: (index, range) => box.toggleCheck(index, range),
      onSetRowsChecked: (from, to, on) => box.setRowsChecked(from, to, on),
      onContextMenu: (event: MouseEvent, _thread: ThreadSummary) => event.preventDefault(),
      onStar: (ids, on) => starThreads(box, ids, on),
      onMark: (id, read) => markThread(box, id, read),
      onPin: (ids, on) => pinThreads(box, ids, on),
      onArchive: (index) => archiveThreadAt(box, index),
      onTrash: (index) => trashThreadAt(box, index),
      onLoadOlder: () => void box.loadOlder(),
    }),
    [box],
  );

  useScreenKeys(box, {
    fullView: fullView && state.selected >= 0,
    setFullView,
    overlayOpen: snoozing !== null,
    onSnooze: setSnoozing,
  });

  const splits = useMemo(
    () =>
      inboxSplits({
        view: state.view,
        inboxCache: state.inboxCache ?? [],
        categories: state.categories,
        aiSort: state.ai.sort,
        accountFilter: accountFilterInForce(state.flags.accountFilter, state.accounts),
        unreadOnly: state.flags.unreadOnly,
      }),
    [state.view, state.inboxCache, state.categories, state.ai.sort, state.flags, state.accounts],
  );

  const open = state.selected >= 0 ? state.shown[state.selected] : undefined;
  // Full view ends when no thread is open.
  const readerFullView = fullView && !!open;
  const title = viewTitle(state.view, state.categories, state.accounts);

  // The list paints the new selection first; the reader follows.
  const reading = useDeferredValue(open);
  const reader = open ? (
    <Suspense fallback={<p className="p-6 text-sm text-muted">Loading…</p>}>
      {reading && (
        <ReaderLazy
          key={reading.id}
          threadId={reading.id}
          refreshKey={`${reading.message_count ?? 0}:${reading.last_message_at ?? 0}:0`}
        />
      )}
    </Suspense>
  ) : null;

  return (
    <main aria-label="Mailbox" className="h-full bg-canvas text-ink">
      <MailboxFrame
        views={
          <ViewList
            view={state.view}
            inboxCache={state.inboxCache}
            folders={state.folders}
            accounts={state.accounts}
            smartFolders={state.smartFolders}
            folderCounts={state.folderCounts}
            snoozedCount={state.snoozedCount}
            onChangeView={changeView}
          />
        }
        header={
          <MailboxHeader
            title={title}
            searchText={state.searchText}
            fetching={state.fetching}
            checking={state.checking}
            onSearch={(text, wait) => box.runSearch(text, wait)}
            onFetch={() => void box.sync.fullSync()}
          />
        }
        banners={
          state.error !== null && (
            <div role="alert" className="mx-4 mb-2 flex items-center gap-2 rounded-md bg-elevated px-3 py-1.5 text-sm text-danger">
              <span className="min-w-0 flex-1">{state.error}</span>
              <button type="button" title="Dismiss" aria-label="Dismiss" onClick={() => box.showError(null)}>
                <X size={14} />
              </button>
            </div>
          )
        }
        list={
          <ThreadList
            state={state}
            canModify={canModify}
            readerOpen={!!open}
            handlers={handlers}
            header={
              <ListHeader
                state={state}
                splits={splits}
                canModify={canModify}
                bulkActions={bulkActions(box, state, setSnoozing)}
                bulkMenuAt={bulkMenuAt}
                onBulkMenu={setBulkMenuAt}
                onChangeView={changeView}
                onCheckAll={() => box.checkAllShown()}
                onClearChecked={() => box.clearChecked()}
              />
            }
          />
        }
        reader={reader}
        fullView={readerFullView}
      />
      {snoozing && (
        <Suspense fallback={null}>
          <SnoozePickerLazy
            count={snoozing.length}
            onPick={(moment) => snoozeThreads(box, snoozing, moment)}
            onClose={() => setSnoozing(null)}
          />
        </Suspense>
      )}
    </main>
  );
}
