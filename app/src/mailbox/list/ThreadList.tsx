// The list pane: the sticky header, the virtualised rows with their date
// headings, the empty states and the paging footer.
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type MouseEvent, type ReactNode } from "react";
import { useVirtualizer } from "@tanstack/react-virtual";
import { useToday } from "../../calendar/today";
import { formatFullDateTime, formatListDate } from "../../core/dates";
import type { ThreadSummary } from "../api";
import { categoryMeta, type CategoryMeta } from "../categoryMeta";
import { dateGroupLabels, dateHeadings, type DateHeading } from "../dateHeadings";
import { attachmentsOnlyInForce, setAttachmentsOnly, setUnreadOnly, setViewsUnreadOnly, unreadOnlyInForce } from "../filters";
import type { MailboxState } from "../Mailbox";
import { useRowPrefs } from "../rowPrefs";
import { isFolderView, viewTitle } from "../views";
import { CalmEmptyState } from "./CalmEmptyState";
import { ThreadRow } from "./ThreadRow";

export const rowEstimatePx = 44;
export const headingExtraPx = 46;
export const rowOverscan = 12;

// What the rows ask of the screen; each handler stays the same across renders.
export interface ThreadListHandlers {
  onSelect: (index: number) => void;
  onOpenFullView: (index: number) => void;
  onToggleCheck: (index: number, range: boolean) => void;
  onSetRowsChecked: (from: number, to: number, on: boolean) => void;
  onContextMenu: (event: MouseEvent, thread: ThreadSummary) => void;
  onStar: (ids: string[], on: boolean) => void;
  onMark: (id: string, read: boolean) => void;
  onPin: (ids: string[], on: boolean) => void;
  onArchive: (index: number) => void;
  onTrash: (index: number) => void;
  onLoadOlder: () => void;
}

export interface ThreadListProps {
  state: MailboxState;
  canModify: boolean;
  readerOpen: boolean;
  handlers: ThreadListHandlers;
  // The sticky header (ListHeader).
  header?: ReactNode;
  // The thread whose menu is open.
  menuThreadId?: string | null;
}

function GroupCheckBox({ heading, label, state, onSet }: {
  heading: DateHeading;
  label: string;
  state: "all" | "some" | "none";
  onSet: (from: number, to: number, on: boolean) => void;
}) {
  const count = heading.end - heading.index;
  const title = state === "all" ? `Unselect the ${count} from ${label}` : `Select all ${count} from ${label}`;
  return (
    <input
      type="checkbox"
      aria-label={title}
      title={title}
      className="h-3.5 w-3.5 accent-[var(--accent)]"
      checked={state === "all"}
      ref={(el) => {
        if (el) el.indeterminate = state === "some";
      }}
      onChange={() => onSet(heading.index, heading.end - 1, state !== "all")}
    />
  );
}

const DateHeadingRow = memo(function DateHeadingRow({
  heading,
  first,
  unreadOnly,
  state,
  anyChecked,
  onSet,
}: {
  heading: DateHeading;
  first: boolean;
  unreadOnly: boolean;
  state: "all" | "some" | "none";
  anyChecked: boolean;
  onSet: (from: number, to: number, on: boolean) => void;
}) {
  const label = dateGroupLabels[heading.group];
  return (
    <div className={`group/heading mx-2 flex items-center gap-2 pr-3 pl-1 ${first ? "pt-2" : "pt-6"} pb-2`}>
      <span
        className={`flex w-4 justify-center ${anyChecked ? "" : "opacity-0 group-hover/heading:opacity-100 focus-within:opacity-100"}`}
      >
        <GroupCheckBox heading={heading} label={label} state={state} onSet={onSet} />
      </span>
      <span
        role="heading"
        aria-level={3}
        className="text-micro font-semibold tracking-wider text-muted uppercase"
        // Lines up with the sender, which the unread dot pushes right.
        style={{ marginLeft: unreadOnly ? 12 : 26 }}
      >
        {label}
      </span>
      <span className="h-px flex-1 bg-line" aria-hidden />
    </div>
  );
});

function EmptyLine({ text, action }: { text: string; action?: { label: string; run: () => void } }) {
  return (
    <div className="flex flex-col items-center gap-2 px-6 pt-16 text-center text-sm text-muted">
      <p>{text}</p>
      {action && (
        <button type="button" className="text-xs text-ink underline-offset-2 hover:underline" onClick={action.run}>
          {action.label}
        </button>
      )}
    </div>
  );
}

function EmptyState({ state, title }: { state: MailboxState; title: string }) {
  const { view, searchText, flags } = state;
  const search = searchText.trim() !== "";
  const unreadOnly = unreadOnlyInForce(view, searchText, flags);
  if (state.fetching) return <EmptyLine text="Fetching your inbox…" />;
  if (!search && attachmentsOnlyInForce(view, flags)) {
    return (
      <EmptyLine
        text={unreadOnly ? "No unread mail with attachments here." : "No mail with attachments here."}
        action={{ label: "Show mail without attachments too", run: () => setAttachmentsOnly(false) }}
      />
    );
  }
  if (!search && view.kind === "inbox") return <CalmEmptyState />;
  if (!search && view.kind === "category" && view.inArrivals) return <EmptyLine text="No unread mail here." />;
  if (!search && unreadOnly) {
    const categoryOutside = view.kind === "category";
    return (
      <EmptyLine
        text="No unread mail here."
        action={{ label: "Show read mail too", run: () => (categoryOutside ? setViewsUnreadOnly(false) : setUnreadOnly(false)) }}
      />
    );
  }
  if (view.kind === "snoozed") return <EmptyLine text="Nothing snoozed. Press H on a message to snooze it." />;
  if (view.kind === "starred") return <EmptyLine text="Nothing starred. Press S on a message to star it." />;
  if (search) return <EmptyLine text={`No mail matches “${searchText}”.`} />;
  return <EmptyLine text={`${title} is empty.`} />;
}

function PagingFooter({ state, onLoadOlder }: { state: MailboxState; onLoadOlder: () => void }) {
  const { view, pagingState } = state;
  if (pagingState === "done") {
    const where = isFolderView(view) ? `That is all the mail in ${view.name}.` : "That is all the mail in your inboxes.";
    return <p className="py-4 text-center text-xs text-muted">{where}</p>;
  }
  return (
    <div className="flex justify-center py-4">
      <button
        type="button"
        className="rounded-md px-3 py-1 text-xs text-muted hover:bg-hover hover:text-ink disabled:opacity-60"
        disabled={pagingState === "loading"}
        onClick={onLoadOlder}
      >
        {pagingState === "loading" ? "Loading older mail…" : "Load older mail"}
      </button>
    </div>
  );
}

// Date formatters are slow to make the first time: the rows' ones are made
// while the page waits for the sidecar, and again at mount in case the
// shell's patterns came later.
function prepareDateFormats(): void {
  const now = Date.now();
  for (const t of [now, now - 40 * 86_400_000, now - 400 * 86_400_000]) {
    formatListDate(t, now);
    formatFullDateTime(t);
  }
}
if (typeof window !== "undefined") setTimeout(prepareDateFormats, 0);

// A number that changes when the list holds other ids or another order.
function useIdsVersion(shown: readonly ThreadSummary[]): number {
  const last = useRef({ shown, version: 0 });
  if (last.current.shown !== shown) {
    const before = last.current.shown;
    let same = before.length === shown.length;
    // Most rows are the same objects; only the others need their ids compared.
    for (let i = 0; same && i < shown.length; i++) {
      if (before[i] !== shown[i] && before[i]!.id !== shown[i]!.id) same = false;
    }
    last.current = { shown, version: last.current.version + (same ? 0 : 1) };
  }
  return last.current.version;
}

// The date headings, the same array as long as they stay the same.
function useStableHeadings(
  compute: typeof dateHeadings | null,
  shown: readonly ThreadSummary[],
  today: number,
): DateHeading[] {
  const last = useRef<DateHeading[]>([]);
  const next = useMemo(() => (compute ? compute(shown, today) : []), [compute, shown, today]);
  const prev = last.current;
  const same =
    prev.length === next.length &&
    prev.every((h, i) => h.index === next[i]!.index && h.group === next[i]!.group && h.end === next[i]!.end);
  if (!same) last.current = next;
  return last.current;
}

export function ThreadList({ state, canModify, readerOpen, handlers, header, menuThreadId = null }: ThreadListProps) {
  const { shown, view, searchText, selected, checked, accounts, categories, flags } = state;
  const paneRef = useRef<HTMLDivElement>(null);
  const aboveRef = useRef<HTMLDivElement>(null);
  const headerRef = useRef<HTMLDivElement>(null);
  const [scrollMargin, setScrollMargin] = useState(0);
  const [headerHeight, setHeaderHeight] = useState(0);
  const today = useToday();
  const prefs = useRowPrefs();
  const search = searchText.trim() !== "";
  const headed = !search && view.kind !== "snoozed";
  const unreadOnly = unreadOnlyInForce(view, searchText, flags);

  const headings = useStableHeadings(headed ? dateHeadings : null, shown, today);
  const headingAt = useMemo(() => new Map(headings.map((h) => [h.index, h])), [headings]);
  const metaById = useMemo(() => {
    const map = new Map<string, CategoryMeta>();
    return (id: string | undefined) => {
      if (id === undefined) return undefined;
      let meta = map.get(id);
      if (!meta) {
        meta = categoryMeta(id, categories)!;
        map.set(id, meta);
      }
      return meta;
    };
  }, [categories]);
  const accountNames = useMemo(() => new Map(accounts.map((a) => [a.id, a.name])), [accounts]);
  const showAccount = prefs.account && accounts.length > 1;

  const estimateSize = useCallback((i: number) => rowEstimatePx + (headingAt.has(i) ? headingExtraPx : 0), [headingAt]);
  // Keys and sizes are asked of every row when they change: they change only
  // when the ids or the headings do, not when a thread's flags do.
  const shownRef = useRef(shown);
  shownRef.current = shown;
  const keysVersion = useIdsVersion(shown);
  const getItemKey = useCallback((i: number) => shownRef.current[i]?.id ?? i, [keysVersion]);
  const virtualizer = useVirtualizer({
    count: shown.length,
    getScrollElement: () => paneRef.current,
    estimateSize,
    overscan: rowOverscan,
    getItemKey,
    scrollMargin,
    scrollPaddingStart: headerHeight,
    // A scroll paints at once with the rows already there (the overscan
    // covers a key step); the new range renders right after, not inside the
    // scroll event's frame.
    useFlushSync: false,
  });

  // Where the rows start within the pane's scroll content: the height of
  // what stands above them, followed as it changes (reading it after every
  // render would lay the page out once more per key press).
  useLayoutEffect(() => {
    const above = aboveRef.current;
    const header = headerRef.current;
    if (!above || !header) return;
    const measure = () => {
      setHeaderHeight(Math.round(header.offsetHeight));
      setScrollMargin(Math.round(header.offsetHeight + above.offsetHeight));
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(above);
    observer.observe(header);
    return () => observer.disconnect();
  }, []);

  useEffect(prepareDateFormats, []);

  useEffect(() => {
    if (selected >= 0 && selected < shown.length) virtualizer.scrollToIndex(selected, { align: "auto" });
    // Only a new selection scrolls; list refreshes leave the scroll alone.
  }, [selected]);

  const groupState = (h: DateHeading): "all" | "some" | "none" => {
    if (checked.ids.size === 0) return "none";
    let n = 0;
    for (let i = h.index; i < h.end; i++) if (checked.ids.has(shown[i]!.id)) n++;
    return n === 0 ? "none" : n === h.end - h.index ? "all" : "some";
  };

  const title = viewTitle(view, categories, accounts);
  const anyChecked = checked.ids.size > 0;
  const paging =
    !search && shown.length > 0 && (view.kind === "mailbox" || view.kind === "account" || isFolderView(view));
  const items = virtualizer.getVirtualItems();

  return (
    <div ref={paneRef} className="relative h-full overflow-y-auto" aria-label="Threads" role="region">
      <div ref={headerRef} className="sticky top-0 z-10">
        {header}
      </div>
      <div ref={aboveRef}>
        {state.loadedList === null && <p className="px-6 py-3 text-sm text-muted">Loading {title}…</p>}
        {state.loadedList !== null && shown.length === 0 && <EmptyState state={state} title={title} />}
      </div>
      <div
        role="listbox"
        aria-label={title}
        // Changes to the rows never reach the layout outside the list.
        className="relative w-full [contain:strict]"
        style={{ height: virtualizer.getTotalSize() }}
      >
        {items.map((item) => {
          const thread = shown[item.index];
          if (!thread) return null;
          const heading = headingAt.get(item.index);
          const isSelected = item.index === selected;
          return (
            <div
              key={item.key}
              data-index={item.index}
              ref={virtualizer.measureElement}
              className="absolute top-0 left-0 w-full [contain:layout_style]"
              style={{ transform: `translateY(${item.start - scrollMargin}px)` }}
            >
              {heading && (
                <DateHeadingRow
                  heading={heading}
                  first={item.index === 0}
                  unreadOnly={unreadOnly}
                  state={groupState(heading)}
                  anyChecked={anyChecked}
                  onSet={handlers.onSetRowsChecked}
                />
              )}
              <ThreadRow
                thread={thread}
                index={item.index}
                selected={isSelected}
                checked={checked.ids.has(thread.id)}
                anyChecked={anyChecked}
                showUnreadDot={!unreadOnly}
                readerOpen={readerOpen}
                modifyable={canModify}
                showAccount={showAccount}
                accountName={accountNames.get(thread.account_id)}
                showLabels={prefs.labels}
                lined={prefs.lines}
                category={metaById(thread.category)}
                onSelect={handlers.onSelect}
                onOpenFullView={handlers.onOpenFullView}
                onToggleCheck={handlers.onToggleCheck}
                onContextMenu={handlers.onContextMenu}
                onStar={handlers.onStar}
                onMark={handlers.onMark}
                onPin={handlers.onPin}
                onArchive={handlers.onArchive}
                onTrash={view.kind === "system" && view.id === "TRASH" ? undefined : handlers.onTrash}
                menuOpen={menuThreadId === thread.id}
              />
            </div>
          );
        })}
      </div>
      {paging && <PagingFooter state={state} onLoadOlder={handlers.onLoadOlder} />}
    </div>
  );
}
