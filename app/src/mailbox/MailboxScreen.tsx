// The mailbox screen: one view of the user's mail at a time, its thread list
// and the open thread. The model (`useMailbox`) holds the lists, selection
// and synchronisation; the layout hooks hold the panes, the rail and the day
// drawer; the composer window, the dialogs and the bulk bar have their own
// hooks and parts. This component puts the parts into the frame.
import { Suspense, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { DayPanel } from "../calendar/DayPanel";
import { useEventReminders } from "../calendar/reminderCard";
import { ReminderStack } from "../calendar/ReminderStack";
import { NoticeStack } from "../calendar/NoticeStack";
import { useInviteNotices } from "../calendar/inviteNotices";
import { TrayAgenda } from "../calendar/TrayAgenda";
import { useMenuBarAgenda, useMenuBarName, useMenuBarTime } from "../calendar/trayAgenda";
import { onUnhostedCreateFailure } from "../calendar/useEventCreation";
import type { InvitationInfo } from "../calendar/invitation";
import { PromptDialog, type PromptConfig } from "../core/PromptDialog";
import { accountDisplayName } from "../settings/accountNames";
import { addAccountCallbacks } from "../settings/addAccountHost";
import { requestNotificationPermission } from "../settings/notifications";
import { SignInWaitDialog } from "../settings/SignInWaitDialog";
import { archiveThreadAt, trashThreadAt } from "./actions/removal";
import { markThread, pinThreads, starThreads } from "./actions/marks";
import type { AiSwitches, ThreadSummary } from "./api";
import { categoryMeta } from "./categoryMeta";
import { accountFilterInForce } from "./filters";
import { Banners } from "./frame/Banners";
import { ComposerPane, MinimisedComposerBar, SendCountdownView } from "./frame/ComposerPane";
import { MailboxFrame } from "./frame/MailboxFrame";
import { MailboxHeader } from "./frame/MailboxHeader";
import { ReaderPane } from "./frame/ReaderPane";
import { ToastView } from "./frame/ToastView";
import { useComposerHost } from "./frame/useComposerHost";
import { replyToNotice } from "./frame/composerHost";
import { useDayDrawer } from "./frame/useDayDrawer";
import { useWeekPage, WeekPage } from "./frame/WeekPage";
import { useMailboxLayout } from "./frame/useMailboxLayout";
import { useRights } from "./frame/useRights";
import { SettingsHost } from "./frame/SettingsHost";
import { useSettingsHost } from "./frame/useSettingsHost";
import { useThreadActions } from "./frame/useThreadActions";
import { MailboxPalette, ShortcutSheet } from "./keys/KeyDialogs";
import { useScreenKeys } from "./keys/screenKeys";
import { ScreenLayers, ScreenLayersContext, useLayer } from "./keys/screenLayers";
import { ListHeader } from "./list/ListHeader";
import { createSmartFolderFromSearch } from "./sidebar/sidebarEdits";
import { ThreadList, type ThreadListHandlers } from "./list/ThreadList";
import { useBulkActions } from "./list/useBulkActions";
import { AddAccountDialogLazy, SearchModalLazy, SmartFolderModalLazy, useFetchAhead } from "./lazyParts";
import { changeView as showView, loadOlder, reloadView } from "./loading";
import { useStore } from "./model/store";
import { afterAccountRemoved, loadFolders, loadTags, reloadAccounts, takeAiSwitches } from "./placesLoading";
import { useMailbox } from "./screenLife";
import { appendServerThreads, openSearchResults, runSearch as search, serverRowOnEnter, serverRowShown } from "./searchBox";
import { ServerSearch } from "../search/ServerSearch";
import { useShowRoutes } from "./showRoutes";
import { checkAllShown, clearChecked, select, setRowsChecked, toggleCheck } from "./selecting";
import { useInboxSplits, useRailInboxCache, useSidebarModel } from "./sidebar/railData";
import { Sidebar } from "./sidebar/Sidebar";
import { switchSections } from "./sidebar/sidebarModel";
import { SnoozeDialog } from "./snooze/SnoozeDialog";
import { builtInCategories, viewTitle, type View } from "./views";

export interface MailboxScreenProps {
  canModify: boolean;
  canSend: boolean;
}

export function MailboxScreen(props: MailboxScreenProps) {
  const { canModify, canSend, grant } = useRights(props);
  const { box, sync } = useMailbox({ canModify, canSend });
  const list = useStore(box.list);
  const selection = useStore(box.selection);
  const places = useStore(box.places);
  const counts = useStore(box.counts);
  const notices = useStore(box.notices);
  const syncStatus = useStore(box.syncStatus);
  const layout = useMailboxLayout();
  const { narrow } = layout;
  const [fullView, setFullView] = useState(false);
  const [snoozing, setSnoozing] = useState<string[] | null>(null);
  const [prompt, setPrompt] = useState<PromptConfig | null>(null);
  const [readerInvite, setReaderInvite] = useState<InvitationInfo | null>(null);
  const [paletteOpen, setPaletteOpen] = useState(false);
  const [sheetOpen, setSheetOpen] = useState(false);
  const [searchOpen, setSearchOpen] = useState(false);
  // The query the "New view" dialog is saving, while it is open.
  const [newViewQuery, setNewViewQuery] = useState<string | null>(null);
  const creatingView = useRef(false);
  const [addAccountOpen, setAddAccountOpen] = useState(false);
  const [addingAccount, setAddingAccount] = useState(false);
  // Raised by the palette's "Translate email"; the reader translates on each new value.
  const [translateTick, setTranslateTick] = useState(0);
  const drawer = useDayDrawer(narrow, readerInvite);
  const week = useWeekPage();
  // A new event sent after the day panel closed reports its failure here.
  useEffect(() => onUnhostedCreateFailure((message) => box.notices.showError(`Couldn't add the event: ${message}`)), [box]);

  const open = selection.selected >= 0 ? list.shown[selection.selected] : undefined;
  const openId = open?.id;
  const composer = useComposerHost(box, narrow, openId, setPrompt);
  const settings = useSettingsHost(box, composer.window !== null);
  const actions = useThreadActions(box, sync, {
    canModify,
    canSend,
    narrow,
    drawerShown: drawer.shown && !narrow,
    grant,
    setPrompt,
    setSnoozing,
    openFullView: (id) => {
      select(box, box.list.getState().shown.findIndex((t) => t.id === id));
      if (!narrow) setFullView(true);
    },
    reply: (threadId, mode, asAttachment) =>
      mode === "again"
        ? composer.host.openSendAgain(threadId)
        : composer.host.openReplyComposer(mode, threadId, undefined, asAttachment),
    select: (id) => select(box, box.list.getState().shown.findIndex((t) => t.id === id)),
    showDayPanel: () => drawer.showDayAt(drawer.day),
  });
  const bulk = useBulkActions(box, list, selection.checked, places, { onNewTag: actions.newTag, onNewCategory: actions.newCategory });
  // Full view ends when no thread is open; narrow windows have none.
  const readerFullView = fullView && !!open && !narrow;
  useEffect(() => {
    if (!openId) setFullView(false);
    setReaderInvite(null);
  }, [openId]);

  useEffect(() => void requestNotificationPermission(), []);
  const eventReminders = useEventReminders();
  const inviteNotices = useInviteNotices();
  const menuBarAgenda = useMenuBarAgenda();
  const menuBarName = useMenuBarName();
  const menuBarTime = useMenuBarTime();
  const addAccount = useMemo(
    () =>
      addAccountCallbacks({
        showError: (text) => box.notices.showError(text),
        setAddingAccount,
        accountsAdded: () => {
          reloadAccounts(box);
          loadFolders(box);
          loadTags(box);
          void sync.fullSync();
        },
      }),
    [box, sync],
  );
  const openAddAccount = useCallback(() => setAddAccountOpen(true), []);

  const narrowRef = useRef(narrow);
  narrowRef.current = narrow;
  // Handed to memoised parts, so they keep one identity across renders.
  const changeView = useCallback((view: View) => showView(box, view), [box]);
  const handlers = useMemo<ThreadListHandlers>(
    () => ({
      onSelect: (index) => select(box, index),
      onOpenFullView: (index) => {
        select(box, index);
        if (!narrowRef.current) setFullView(true);
      },
      onToggleCheck: (index, range) => toggleCheck(box, index, range),
      onSetRowsChecked: (from, to, on) => setRowsChecked(box, from, to, on),
      onStar: (ids, on) => starThreads(box, ids, on),
      onMark: (id, read) => markThread(box, id, read),
      onPin: (ids, on) => pinThreads(box, ids, on),
      onArchive: (index) => archiveThreadAt(box, index),
      onTrash: (index) => trashThreadAt(box, index),
      onLoadOlder: () => void loadOlder(box),
      ...actions.listHandlers,
    }),
    [box, actions.listHandlers],
  );
  const { host: composerHost } = composer;
  const openComposer = useCallback(() => composerHost.openComposer({ mode: "new" }), [composerHost]);
  const openReply = useCallback(
    (mode: "reply" | "replyAll" | "forward", threadId: string, asAttachment?: boolean) =>
      composerHost.openReplyComposer(mode, threadId, undefined, asAttachment),
    [composerHost],
  );
  const answerMessage = useCallback(
    (mode: "reply" | "replyAll" | "forward", threadId: string, messageId: string) =>
      composerHost.openReplyComposer(mode, threadId, messageId),
    [composerHost],
  );
  const sendAgain = useCallback((threadId: string, messageId: string) => composerHost.openSendAgain(threadId, messageId), [composerHost]);
  const composeTo = useCallback((to: string) => composerHost.openComposer({ mode: "new", initial: { to } }), [composerHost]);
  const saveAsView = useCallback(
    (query: string) => {
      layout.expandRail();
      setNewViewQuery(query);
    },
    [layout.expandRail],
  );
  // One creation at a time; the dialog closes whatever the outcome, and a
  // failure shows in the error banner.
  const createView = useCallback(
    (name: string, query: string) => {
      setNewViewQuery(null);
      if (creatingView.current) return;
      creatingView.current = true;
      void createSmartFolderFromSearch(box, name, query).finally(() => {
        creatingView.current = false;
      });
    },
    [box],
  );
  const runSearch = useCallback((text: string, wait: boolean) => search(box, text, wait), [box]);
  // Enter in the search box with no results for what it says asks the server row again.
  const [serverRun, setServerRun] = useState(0);
  const searchEnter = useCallback(() => {
    if (serverRowOnEnter(box.list.getState())) setServerRun((n) => n + 1);
  }, [box]);
  const addServerThreads = useCallback((threads: ThreadSummary[]) => appendServerThreads(box, threads), [box]);
  const fetchAll = useCallback(() => void sync.fullSync(), [sync]);
  const refresh = useCallback(() => void sync.manualRefresh(), [sync]);
  const checkAll = useCallback(() => checkAllShown(box), [box]);
  const uncheckAll = useCallback(() => clearChecked(box), [box]);
  const closeReader = useCallback(() => select(box, -1), [box]);
  const toggleFullView = useCallback(() => setFullView((on) => !on), []);
  const togglePalette = useCallback(() => setPaletteOpen((on) => !on), []);
  const toggleSearch = useCallback(() => setSearchOpen((on) => !on), []);
  const closeSearch = useCallback(() => setSearchOpen(false), []);
  const openFromSearch = useCallback(
    (query: string, results: ThreadSummary[], threadId: string, complete: boolean) => {
      setSearchOpen(false);
      openSearchResults(box, query, results, threadId, complete);
    },
    [box],
  );
  const saveSearchAsView = useCallback(
    (query: string) => {
      setSearchOpen(false);
      saveAsView(query);
    },
    [saveAsView],
  );
  const toggleSheet = useCallback(() => setSheetOpen((on) => !on), []);
  const { openSettings, keepingSettings } = settings;
  const accountRemoved = useCallback(() => keepingSettings(() => afterAccountRemoved(box)), [box, keepingSettings]);
  const accountChanged = useCallback(() => reloadAccounts(box), [box]);
  const rulesRan = useCallback(() => reloadView(box), [box]);
  const aiKeyChanged = useCallback((status: { enabled: AiSwitches }) => takeAiSwitches(box, status.enabled), [box]);
  useShowRoutes((route) => {
    if (route.kind === "settings") openSettings(route.page);
    else if (route.kind === "view") changeView(route.view);
    else if (route.kind === "week") week.show();
    else if (!drawer.shown && !narrow) drawer.toggleDayPanel();
  });
  useFetchAhead();

  const railInboxCache = useRailInboxCache(list.inboxCache);
  const splits = useInboxSplits(list, places, railInboxCache);
  const splitViews = useMemo(() => splits.map((split) => split.view), [splits]);
  const model = useSidebarModel(list, places, counts, railInboxCache);
  const sections = useMemo(() => switchSections(model, changeView), [model, changeView]);
  const title = viewTitle(list.view, places.categories, places.accounts);
  const accountFilter = accountFilterInForce(list.flags.accountFilter, places.accounts);
  const selfEmails = useMemo(() => new Set(places.accounts.map((a) => a.email.toLowerCase())), [places.accounts]);
  // The rule form's move targets: each folder name once, in the user's collation.
  const settingsFolders = useMemo(
    () => [...new Set(places.folders.map((f) => f.name))].sort((a, b) => a.localeCompare(b)),
    [places.folders],
  );
  const settingsCategories = useMemo(
    () =>
      places.ai.sort
        ? [...builtInCategories, ...places.categories.map((c) => ({ id: c.id, label: c.name || c.id }))]
        : [],
    [places.ai.sort, places.categories],
  );
  const searchCategoryIds = useMemo(() => settingsCategories.map((c) => c.id), [settingsCategories]);
  const dayAccounts = useMemo(
    () => places.accounts.map((a) => ({ id: a.id, label: accountDisplayName(a, places.accounts) })),
    [places.accounts],
  );

  // The palette's "New folder": the rail becomes full and opens the field.
  const [newFolderRequest, setNewFolderRequest] = useState<{ accountId: number; at: number } | null>(null);
  const newFolder = useCallback(
    (accountId: number) => {
      layout.expandRail();
      setNewFolderRequest((last) => ({ accountId, at: (last?.at ?? 0) + 1 }));
    },
    [layout.expandRail],
  );
  const [layers] = useState(() => new ScreenLayers());
  useLayer(layers, "prompt", prompt ? () => setPrompt(null) : null);
  useLayer(layers, "snooze", snoozing ? () => setSnoozing(null) : null);
  useLayer(layers, "followUp", actions.closeFollowUp);
  useLayer(layers, "overflowMenu", bulk.menuAt ? () => bulk.setMenuAt(null) : null);
  useLayer(layers, "smartFolder", newViewQuery !== null ? () => setNewViewQuery(null) : null);
  useLayer(layers, "addAccount", addAccountOpen ? () => setAddAccountOpen(false) : null);
  useScreenKeys(box, {
    fullView: readerFullView,
    setFullView,
    layers,
    weekOpen: week.open,
    onCloseMenu: actions.closeMenu,
    onSnooze: setSnoozing,
    onCycleRail: layout.cycleRail,
    onToggleDayPanel: narrow ? undefined : drawer.toggleDayPanel,
    onOpenWeek: week.show,
    onCloseComposer: composer.shown ? () => composerHost.closeComposer() : undefined,
    onRefresh: refresh,
    paletteOpen,
    onTogglePalette: togglePalette,
    searchOpen,
    onToggleSearch: toggleSearch,
    sheetOpen,
    onToggleSheet: toggleSheet,
    // Read when a key comes: opening Settings does not redraw the screen.
    get settingsOpen() {
      return settings.open;
    },
    onToggleSettings: settings.toggleSettings,
    onCompose: canSend ? openComposer : undefined,
    onReply: canSend ? openReply : undefined,
    splitViews,
    tabLeftToPage: composer.window !== null || bulk.dropDownOpen,
  });

  const screenParts = (
    <main aria-label="Mailbox" className="h-full bg-canvas text-ink">
      <MailboxFrame
        layout={layout}
        rail={
          <Sidebar
            box={box}
            model={model}
            canSend={canSend}
            aiSort={places.ai.sort}
            expandRail={layout.expandRail}
            onOpen={changeView}
            onCompose={openComposer}
            onPrompt={setPrompt}
            onOpenCalendar={week.show}
            onToggleSettings={settings.toggleSettings}
            draggedThreads={actions.drag.dragged}
            onDropOnFolder={actions.drag.dropOnFolder}
            onDropOnArrivals={actions.drag.dropOnArrivals}
            arrivalsAcceptsDrop={actions.arrivalsAcceptsDrop}
            folderAcceptsDrop={actions.drag.folderAccepts}
            newViewRequest={actions.newViewRequest}
            newFolderRequest={newFolderRequest}
            onCategoryCreated={actions.onCategoryCreated}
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
            searchText={list.searchText}
            onSearch={runSearch}
            onSearchEnter={searchEnter}
            canSend={canSend}
            onCompose={openComposer}
            fetching={syncStatus.fetching}
            checking={syncStatus.checking}
            onFetch={fetchAll}
            onCycleRail={layout.cycleRail}
          />
        }
        banners={
          <Banners
            canModify={canModify}
            canSend={canSend}
            onReconnect={actions.reconnect}
            resortOffer={actions.resortOffer}
            error={notices.error}
            onDismissError={() => box.notices.showError(null)}
          />
        }
        list={
          <ThreadList
            list={list}
            selection={selection}
            accounts={places.accounts}
            categories={places.categories}
            fetching={syncStatus.fetching}
            canModify={canModify}
            readerOpen={!!open}
            handlers={handlers}
            menuThreadId={actions.menuThreadId}
            above={actions.followUpStrip}
            below={
              serverRowShown(list) ? (
                <ServerSearch key={list.searchText} query={list.searchText.trim()} run={serverRun} onFound={addServerThreads} />
              ) : undefined
            }
            header={
              <ListHeader
                view={list.view}
                flags={list.flags}
                accounts={places.accounts}
                searchText={list.searchText}
                checked={bulk.summary}
                splits={splits}
                canModify={canModify}
                bulkActions={bulk.actions}
                bulkMenuAt={bulk.menuAt}
                onBulkMenu={bulk.setMenuAt}
                onChangeView={changeView}
                onCheckAll={checkAll}
                onClearChecked={uncheckAll}
                onSaveAsView={saveAsView}
              />
            }
          />
        }
        reader={
          open ? (
            <ReaderPane
              box={box}
              thread={open}
              canModify={canModify}
              canSend={canSend}
              inSpam={list.view.kind === "system" && list.view.id === "SPAM"}
              inTrash={list.view.kind === "system" && list.view.id === "TRASH"}
              allTags={places.tags}
              selfEmails={selfEmails}
              canTranslate={places.ai.translate}
              translateTick={translateTick}
              onBlockSender={actions.blockSender}
              onAnswer={answerMessage}
              onSendAgain={sendAgain}
              onComposeTo={composeTo}
              sendCounter={composer.sendCounter}
              onInvite={setReaderInvite}
              onBack={narrow ? closeReader : undefined}
              fullView={narrow ? undefined : readerFullView}
              onToggleFullView={narrow ? undefined : toggleFullView}
            />
          ) : null
        }
        composer={
          composer.window ? (
            <ComposerPane
              controls={composer}
              accounts={places.accounts}
              threadOpen={!!open}
              narrow={narrow}
              composeFraction={layout.prefs.composeFraction}
            />
          ) : null
        }
        composerSize={composer.window?.size ?? "full"}
        composerOver={composer.window?.over ?? false}
        fullView={readerFullView}
        drawerShown={drawer.shown}
        drawer={
          <DayPanel
            day={actions.peekDay ?? drawer.day}
            onDay={drawer.setDay}
            onClose={drawer.toggleDayPanel}
            invite={actions.peek ?? readerInvite}
            peek={actions.peek !== null}
            prefill={actions.prefill}
            accounts={dayAccounts}
            defaultAccountId={accountFilter}
          />
        }
        overlays={
          <>
            {composer.countdown ? (
              <SendCountdownView controls={composer} />
            ) : (
              <ToastView toast={notices.toast} onDone={() => box.notices.hideToast()} />
            )}
            <MinimisedComposerBar controls={composer} />
            {actions.overlays}
            <TrayAgenda on={menuBarAgenda} name={menuBarName} time={menuBarTime} onOpen={drawer.showDayAt} />
            {/* The notices column: only its cards take the pointer; it stands clear of an open composer's bar. */}
            <div
              className={`pointer-events-none fixed right-0 z-40 flex ${composer.window ? "bottom-12" : "bottom-0"} max-h-[calc(100vh-6rem)] w-[392px] max-w-full flex-col items-end gap-2 overflow-y-auto p-4 [&>*]:pointer-events-auto`}
            >
              <NoticeStack invites={inviteNotices} onOpen={drawer.showDayAt} onReply={(accountId, message) => replyToNotice(box, accountId, message)} />
              {eventReminders && <ReminderStack onOpen={drawer.showDayAt} />}
            </div>
          </>
        }
      />
      {snoozing && <SnoozeDialog box={box} ids={snoozing} onClose={() => setSnoozing(null)} />}
      {prompt && <PromptDialog config={prompt} onClose={() => setPrompt(null)} />}
      {addAccountOpen && (
        <Suspense fallback={null}>
          <AddAccountDialogLazy {...addAccount} onClose={() => setAddAccountOpen(false)} />
        </Suspense>
      )}
      <SignInWaitDialog />
      {paletteOpen && (
        <MailboxPalette
          box={box}
          canSend={canSend}
          canModify={canModify}
          dayPanelShown={drawer.shown && !narrow}
          onCompose={openComposer}
          onReply={openReply}
          onSnooze={setSnoozing}
          onRefresh={refresh}
          onAddAccount={openAddAccount}
          onOpenSettings={openSettings}
          onTranslate={() => setTranslateTick((n) => n + 1)}
          onToggleDayPanel={drawer.toggleDayPanel}
          onOpenWeek={week.show}
          onEventFromEmail={actions.makeEventFromEmail}
          onNewView={actions.newCategory}
          onNewFolder={newFolder}
          onClose={() => setPaletteOpen(false)}
        />
      )}
      {week.open && (
        <WeekPage
          accounts={dayAccounts}
          defaultAccountId={accountFilter}
          layout={layout}
          onClose={week.close}
          onSettings={() => {
            // Settings take the week's place; closing them brings the week back.
            week.close();
            settings.openSettingsOver(week.show);
          }}
        />
      )}
      {sheetOpen && <ShortcutSheet onClose={() => setSheetOpen(false)} />}
      {newViewQuery !== null && (
        <Suspense fallback={null}>
          <SmartFolderModalLazy
            lockedQuery={newViewQuery}
            allTags={places.tags}
            onClose={() => setNewViewQuery(null)}
            onCreate={createView}
          />
        </Suspense>
      )}
      {searchOpen && (
        <Suspense fallback={null}>
          <SearchModalLazy
            initialQuery={list.searchText}
            canAsk={places.ai.ask}
            categoryIds={searchCategoryIds}
            resolveCategory={(id) => categoryMeta(id, places.categories)}
            onClose={closeSearch}
            onOpen={openFromSearch}
            onSaveSmartFolder={saveSearchAsView}
          />
        </Suspense>
      )}
      <SettingsHost
        box={box}
        control={settings}
        accounts={places.accounts}
        addingAccount={addingAccount}
        onAddAccount={openAddAccount}
        onReconnect={actions.reconnect}
        onAccountRemoved={accountRemoved}
        onAccountChanged={accountChanged}
        folders={settingsFolders}
        categories={settingsCategories}
        onRulesRan={rulesRan}
        onAiKeyChanged={aiKeyChanged}
      />
    </main>
  );
  // The menus and pickers deep in the rail and the list tell the keys they are open.
  return <ScreenLayersContext.Provider value={layers}>{screenParts}</ScreenLayersContext.Provider>;
}
