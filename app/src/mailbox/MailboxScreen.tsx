// The mailbox screen: one view of the user's mail at a time, its thread list
// and the open thread. The model (`Mailbox`) holds the lists, selection and
// synchronisation; the layout hooks hold the panes, the rail and the day
// drawer; this component puts the parts into the frame.
import { lazy, Suspense, useCallback, useDeferredValue, useEffect, useMemo, useRef, useState, type MouseEvent } from "react";
import { ChevronUp, X } from "lucide-react";
import { DayPanel } from "../calendar/DayPanel";
import type { InvitationInfo } from "../calendar/invitation";
import { collapsedFoldersStore, foldedFoldersStore, loadRemoteImagesStore, sectionOrderStore } from "../core/preferences";
import { PromptDialog, type PromptConfig } from "../core/PromptDialog";
import { errorText } from "../core/shell";
import { toggleTheme, useResolvedTheme } from "../core/theme";
import { addAccountCallbacks } from "../settings/addAccountHost";
import { requestNotificationPermission } from "../settings/notifications";
import { SignInWaitDialog } from "../settings/SignInWaitDialog";
import { openWhatsNew } from "../settings/whatsNew";
import { archiveThreadAt, trashThreadAt } from "./actions/removal";
import { markThread, pinThreads, starThreads } from "./actions/marks";
import { snoozeThreads } from "./actions/snooze";
import { listFolders, readAccounts, type ThreadSummary } from "./api";
import { accountFilterInForce, setAttachmentsOnly, setUnreadOnly, setViewsUnreadOnly } from "./filters";
import { Banners } from "./frame/Banners";
import {
  composerAfterThreadOpened,
  composerAfterViewChange,
  dockedComposer,
  isDocked,
  minimisedComposer,
  openedComposer,
  restoredComposer,
  type ComposerWindow,
} from "./frame/composerWindow";
import { MailboxFrame } from "./frame/MailboxFrame";
import { MailboxHeader } from "./frame/MailboxHeader";
import { ToastView } from "./frame/ToastView";
import { useDayDrawer } from "./frame/useDayDrawer";
import { useMailboxLayout } from "./frame/useMailboxLayout";
import { paletteCommands } from "./keys/paletteCommands";
import { useScreenKeys } from "./keys/screenKeys";
import { CommandPaletteLazy, ReaderLazy, ShortcutsLazy, SnoozePickerLazy } from "./lazyParts";
import { ListHeader, type CheckedSummary } from "./list/ListHeader";
import { ThreadList, type ThreadListHandlers } from "./list/ThreadList";
import type { ToolbarAction } from "./list/ToolbarOverflow";
import { useMailbox, type Mailbox, type MailboxState } from "./Mailbox";
import { accountDisplayName } from "../settings/accountNames";
import { Sidebar } from "./sidebar/Sidebar";
import { createSmartFolderFromSearch } from "./sidebar/sidebarEdits";
import { randomSmartFolderExample } from "./sidebar/smartFolderExamples";
import { sidebarModel, switchSections } from "./sidebar/sidebarModel";
import { inboxSplits } from "./splits";
import { viewTitle, type View } from "./views";

const ComposerLazy = lazy(() => import("../composer/Composer"));
const AddAccountDialogLazy = lazy(() => import("../settings/AddAccountDialog"));

export interface MailboxScreenProps {
  canModify: boolean;
  canSend: boolean;
}

const noBulkActions: ToolbarAction[] = [];

function bulkActions(
  box: Mailbox,
  state: Pick<MailboxState, "checked" | "shown">,
  onSnooze: (ids: string[]) => void,
): ToolbarAction[] {
  if (state.checked.ids.size === 0) return noBulkActions;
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

// The inbox cache as the rail and the split strip take it: the first list
// reaches them once its rows have painted, so that frame holds the rows alone.
function useRailInboxCache(inboxCache: MailboxState["inboxCache"]): MailboxState["inboxCache"] {
  const [caughtUp, setCaughtUp] = useState(false);
  const arrived = inboxCache !== null;
  useEffect(() => {
    if (!arrived || caughtUp) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => setCaughtUp(true), 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [arrived, caughtUp]);
  return caughtUp ? inboxCache : null;
}

// The sidebar's places with the stored folds and order.
function useSidebarModel(state: MailboxState, inboxCache: MailboxState["inboxCache"]) {
  const sectionOrder = sectionOrderStore.use();
  const folded = foldedFoldersStore.use();
  const collapsed = collapsedFoldersStore.use();
  return useMemo(
    () =>
      sidebarModel({
        view: state.view,
        inboxCache,
        folders: state.folders,
        categories: state.categories,
        smartFolders: state.smartFolders,
        accounts: state.accounts,
        folderCounts: state.folderCounts,
        snoozedCount: state.snoozedCount,
        aiSort: state.ai.sort,
        accountFilter: accountFilterInForce(state.flags.accountFilter, state.accounts),
        sectionOrder,
        foldedFolders: new Set(folded),
        collapsedFolders: new Set(collapsed),
      }),
    [state.view, inboxCache, state.folders, state.categories, state.smartFolders, state.accounts, state.folderCounts, state.snoozedCount, state.ai.sort, state.flags.accountFilter, sectionOrder, folded, collapsed],
  );
}

// The minimised composer: a bar at the bottom right.
function ComposerBar({ title, onOpen, onClose }: { title: string; onOpen: () => void; onClose: () => void }) {
  return (
    <div className="anim-toast-in fixed right-4 bottom-4 z-40 flex w-72 items-center gap-1 rounded-lg border border-line bg-elevated py-1 pr-1 pl-3 shadow-xl">
      <button type="button" className="min-w-0 flex-1 truncate text-left text-sm font-medium text-ink" title="Open" onClick={onOpen}>
        {title}
      </button>
      <button type="button" className="flex size-7 items-center justify-center rounded-md text-muted hover:bg-hover hover:text-ink" aria-label="Open" title="Open" onClick={onOpen}>
        <ChevronUp size={15} aria-hidden />
      </button>
      <button type="button" className="flex size-7 items-center justify-center rounded-md text-muted hover:bg-hover hover:text-ink" aria-label="Close" title="Close" onClick={onClose}>
        <X size={15} aria-hidden />
      </button>
    </div>
  );
}

export function MailboxScreen(props: MailboxScreenProps) {
  // The rights start from the props and can only become true later (Reconnect).
  const [granted, setGranted] = useState(false);
  const canModify = props.canModify || granted;
  const canSend = props.canSend || granted;
  const [box, state] = useMailbox({ canModify, canSend });
  const layout = useMailboxLayout();
  const { narrow } = layout;
  const [fullView, setFullView] = useState(false);
  const [snoozing, setSnoozing] = useState<string[] | null>(null);
  const [bulkMenuAt, setBulkMenuAt] = useState<{ x: number; y: number } | null>(null);
  const [prompt, setPrompt] = useState<PromptConfig | null>(null);
  const [composer, setComposer] = useState<ComposerWindow | null>(null);
  const [readerInvite, setReaderInvite] = useState<InvitationInfo | null>(null);
  const [paletteOpen, setPaletteOpen] = useState(false);
  const [sheetOpen, setSheetOpen] = useState(false);
  const [addAccountOpen, setAddAccountOpen] = useState(false);
  const theme = useResolvedTheme();
  const remoteImagesLoad = loadRemoteImagesStore.use();
  const drawer = useDayDrawer(narrow, readerInvite);

  const changeView = useCallback((view: View) => box.changeView(view), [box]);

  useEffect(() => void requestNotificationPermission(), []);
  const addAccount = useMemo(
    () =>
      addAccountCallbacks({
        showError: (text) => box.showError(text),
        accountsAdded: () => {
          box.reloadAccounts();
          listFolders().then((folders) => box.commit({ folders }), () => {});
          void box.sync.fullSync();
        },
      }),
    [box],
  );

  // A view change makes room for the new list.
  const narrowRef = useRef(narrow);
  narrowRef.current = narrow;
  useEffect(
    () => box.onViewChange(() => setComposer((w) => (w ? composerAfterViewChange(w, narrowRef.current) : w))),
    [box],
  );

  const handlers = useMemo<ThreadListHandlers>(
    () => ({
      onSelect: (index) => box.select(index),
      onOpenFullView: (index) => {
        box.select(index);
        if (!narrowRef.current) setFullView(true);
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

  const open = state.selected >= 0 ? state.shown[state.selected] : undefined;
  const openId = open?.id;
  // Full view ends when no thread is open; narrow windows have none.
  const readerFullView = fullView && !!open && !narrow;
  useEffect(() => {
    if (!openId) setFullView(false);
    setReaderInvite(null);
    if (openId) setComposer((w) => (w ? composerAfterThreadOpened(w) : w));
  }, [openId]);

  const openComposer = useCallback(() => setComposer((w) => openedComposer(w, "new")), []);
  // A row of the Drafts view opens in a composer; reading the draft into it
  // comes with the composer's draft flow.
  useEffect(() => box.onOpenDraft(() => openComposer()), [box, openComposer]);

  // "Save as view" of the search line: the query becomes a smart folder under
  // the name asked for here, until the smart-folder builder takes this over.
  const saveAsView = useCallback(
    (query: string) =>
      setPrompt({
        title: "Save as view",
        description: query,
        input: { label: "Name", placeholder: randomSmartFolderExample().name },
        confirmLabel: "Save",
        onConfirm: (name) => void createSmartFolderFromSearch(box, name, query),
      }),
    [box],
  );

  // The permission banner's Reconnect: the rights are asked for again, and
  // once the sidecar grants both the banner goes and the actions appear.
  const reconnect = useCallback(() => {
    readAccounts().then(
      (status) => {
        if (status.accounts) box.commit({ accounts: status.accounts });
        if (status.canModify && status.canSend) {
          setGranted(true);
          box.showError(null);
        }
      },
      (err: unknown) => box.showError(errorText(err)),
    );
  }, [box]);
  const closeComposer = useCallback(() => setComposer(null), []);
  // Handed to memoised parts, so they keep one identity across renders.
  const runSearch = useCallback((text: string, wait: boolean) => box.runSearch(text, wait), [box]);
  const fetchAll = useCallback(() => void box.sync.fullSync(), [box]);
  const checkAllShown = useCallback(() => box.checkAllShown(), [box]);
  const clearChecked = useCallback(() => box.clearChecked(), [box]);
  const closeReader = useCallback(() => box.select(-1), [box]);
  const toggleFullView = useCallback(() => setFullView((on) => !on), []);
  const composerShown = composer !== null && composer.size !== "min";

  const railInboxCache = useRailInboxCache(state.inboxCache);
  const splits = useMemo(
    () =>
      inboxSplits({
        view: state.view,
        inboxCache: railInboxCache ?? [],
        categories: state.categories,
        aiSort: state.ai.sort,
        accountFilter: accountFilterInForce(state.flags.accountFilter, state.accounts),
        unreadOnly: state.flags.unreadOnly,
      }),
    [state.view, railInboxCache, state.categories, state.ai.sort, state.flags, state.accounts],
  );

  const splitViews = useMemo(() => splits.map((split) => split.view), [splits]);

  useScreenKeys(box, {
    fullView: readerFullView,
    setFullView,
    overlayOpen: snoozing !== null || prompt !== null || addAccountOpen,
    onSnooze: setSnoozing,
    onCycleRail: layout.cycleRail,
    onToggleDayPanel: narrow ? undefined : drawer.toggleDayPanel,
    onCloseComposer: composerShown ? closeComposer : undefined,
    onRefresh: () => void box.sync.manualRefresh(),
    paletteOpen,
    onTogglePalette: () => setPaletteOpen((on) => !on),
    sheetOpen,
    onToggleSheet: () => setSheetOpen((on) => !on),
    onCompose: canSend ? openComposer : undefined,
    splitViews: splitViews,
    tabLeftToPage: composer !== null || bulkMenuAt !== null,
  });

  const model = useSidebarModel(state, railInboxCache);
  const sections = useMemo(() => switchSections(model, changeView), [model, changeView]);
  const title = viewTitle(state.view, state.categories, state.accounts);
  const dayAccounts = useMemo(
    () => state.accounts.map((a) => ({ id: a.id, label: accountDisplayName(a, state.accounts) })),
    [state.accounts],
  );
  const { checked, shown } = state;
  const checkedSummary = useMemo<CheckedSummary | null>(
    () =>
      checked.ids.size === 0
        ? null
        : { count: checked.ids.size, shownCount: shown.length, unchecked: shown.some((t) => !checked.ids.has(t.id)) },
    [checked, shown],
  );
  const bulk = useMemo(() => bulkActions(box, { checked, shown }, setSnoozing), [box, checked, shown]);

  // The list paints the new selection first; the reader follows.
  const reading = useDeferredValue(open);
  const threadOpen = !!open;
  // One element while its inputs stay, so the reader is left alone while only the list moves.
  const reader = useMemo(
    () =>
      threadOpen ? (
        <Suspense fallback={<p className="p-6 text-sm text-muted">Loading…</p>}>
          {reading && (
            <ReaderLazy
              key={reading.id}
              threadId={reading.id}
              refreshKey={`${reading.message_count ?? 0}:${reading.last_message_at ?? 0}:0`}
              onInvite={setReaderInvite}
              onBack={narrow ? closeReader : undefined}
              fullView={narrow ? undefined : readerFullView}
              onToggleFullView={narrow ? undefined : toggleFullView}
            />
          )}
        </Suspense>
      ) : null,
    [threadOpen, reading, narrow, readerFullView, closeReader, toggleFullView],
  );

  const composerPane = composer ? (
    <Suspense fallback={<p className="flex h-full items-center justify-center text-sm text-muted">Loading composer…</p>}>
      <ComposerLazy
        key={composer.openId}
        mode={composer.mode}
        docked={isDocked(composer, !!open)}
        canDock={!narrow}
        onClose={closeComposer}
        onMinimise={() => setComposer((w) => (w ? minimisedComposer(w) : w))}
        onDock={() => setComposer((w) => (w ? dockedComposer(w, !!open) : w))}
      />
    </Suspense>
  ) : null;

  return (
    <main aria-label="Mailbox" className="h-full bg-canvas text-ink">
      <MailboxFrame
        layout={layout}
        rail={
          <Sidebar
            box={box}
            model={model}
            canSend={canSend}
            aiSort={state.ai.sort}
            expandRail={layout.expandRail}
            onOpen={changeView}
            onCompose={openComposer}
            onPrompt={setPrompt}
          />
        }
        header={
          <MailboxHeader
            title={title}
            sections={sections}
            narrow={narrow}
            railWidth={layout.railWidth}
            railHidden={layout.railMode === "hidden"}
            drawerShown={drawer.shown && !narrow}
            searchText={state.searchText}
            onSearch={runSearch}
            canSend={canSend}
            onCompose={openComposer}
            fetching={state.fetching}
            checking={state.checking}
            onFetch={fetchAll}
            onCycleRail={layout.cycleRail}
          />
        }
        banners={
          <Banners
            canModify={canModify}
            canSend={canSend}
            onReconnect={reconnect}
            error={state.error}
            onDismissError={() => box.showError(null)}
          />
        }
        list={
          <ThreadList
            state={state}
            canModify={canModify}
            readerOpen={!!open}
            handlers={handlers}
            header={
              <ListHeader
                view={state.view}
                flags={state.flags}
                accounts={state.accounts}
                searchText={state.searchText}
                checked={checkedSummary}
                splits={splits}
                canModify={canModify}
                bulkActions={bulk}
                bulkMenuAt={bulkMenuAt}
                onBulkMenu={setBulkMenuAt}
                onChangeView={changeView}
                onCheckAll={checkAllShown}
                onClearChecked={clearChecked}
                onSaveAsView={saveAsView}
              />
            }
          />
        }
        reader={reader}
        composer={composerPane}
        composerSize={composer?.size ?? "full"}
        composerOver={composer?.over ?? false}
        fullView={readerFullView}
        drawerShown={drawer.shown}
        drawer={
          <DayPanel
            day={drawer.day}
            onDay={drawer.setDay}
            onClose={drawer.toggleDayPanel}
            invite={readerInvite}
            peek={false}
            accounts={dayAccounts}
            defaultAccountId={accountFilterInForce(state.flags.accountFilter, state.accounts)}
          />
        }
        overlays={
          <>
            <ToastView toast={state.toast} onDone={() => box.hideToast()} />
            {composer?.size === "min" && (
              <ComposerBar
                title="New message"
                onOpen={() => setComposer((w) => (w ? restoredComposer(w, narrow) : w))}
                onClose={closeComposer}
              />
            )}
          </>
        }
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
      {prompt && <PromptDialog config={prompt} onClose={() => setPrompt(null)} />}
      {addAccountOpen && (
        <Suspense fallback={null}>
          <AddAccountDialogLazy {...addAccount} onClose={() => setAddAccountOpen(false)} />
        </Suspense>
      )}
      <SignInWaitDialog />
      {paletteOpen && (
        <Suspense fallback={null}>
          <CommandPaletteLazy
            commands={paletteCommands({
              state,
              canSend,
              canModify,
              dayPanelShown: drawer.shown && !narrow,
              theme,
              remoteImagesLoad,
              checkAll: () => box.checkAllShown(),
              compose: openComposer,
              archiveAt: (index) => archiveThreadAt(box, index),
              trashAt: (index) => trashThreadAt(box, index),
              snooze: setSnoozing,
              star: (ids, on) => starThreads(box, ids, on),
              refresh: () => void box.sync.manualRefresh(),
              whatsNew: openWhatsNew,
              addAccount: () => setAddAccountOpen(true),
              toggleDayPanel: drawer.toggleDayPanel,
              toggleTheme,
              toggleRemoteImages: () => loadRemoteImagesStore.set(!loadRemoteImagesStore.get()),
              setUnreadOnly,
              setViewsUnreadOnly,
              setAttachmentsOnly,
              changeView,
            })}
            onClose={() => setPaletteOpen(false)}
            onSearch={(query) => box.runSearch(query)}
          />
        </Suspense>
      )}
      {sheetOpen && (
        <Suspense fallback={null}>
          <ShortcutsLazy onClose={() => setSheetOpen(false)} />
        </Suspense>
      )}
    </main>
  );
}
