// The list pane: the sticky header, the virtualised rows with their date
// headings, the empty states and the paging footer.
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type DragEvent, type MouseEvent, type ReactNode } from "react";
import { useVirtualizer, type Virtualizer } from "@tanstack/react-virtual";
import { useToday } from "../../calendar/today";
import { formatFullDateTime, formatListDate } from "../../core/dates";
import { normalizeThread, type AccountInfo, type Category, type ThreadSummary } from "../api";
import { categoryMeta, type CategoryMeta } from "../categoryMeta";
import { dateGroupLabels, dateHeadings, type DateHeading } from "../dateHeadings";
import { attachmentsOnlyInForce, setAttachmentsOnly, setUnreadOnly, setViewsUnreadOnly, unreadOnlyInForce } from "../filters";
import type { ListState } from "../model/listState";
import type { SelectionState } from "../model/selectionState";
import { useRowPrefs } from "../rowPrefs";
import { isFolderView, viewTitle } from "../views";
import { CalmEmptyState } from "./CalmEmptyState";
import { rowsContainer, ThreadRow } from "./ThreadRow";

export const rowEstimatePx = 44;
export const headingExtraPx = 46;
// The first heading has 8 px above it instead of 24.
export const firstHeadingExtraPx = headingExtraPx - 16;
export const rowOverscan = 12;

// The estimated height of row `index`: exact for rows as laid out at their
// usual width, so measuring them later moves nothing.
export function rowEstimate(index: number, headed: boolean, rowPx = rowEstimatePx): number {
  if (!headed) return rowPx;
  return rowPx + (index === 0 ? firstHeadingExtraPx : headingExtraPx);
}

// Where the pane must scroll to show the rows from `start` to `end` (in the
// pane's scroll content), or null when they are in view: the "auto"
// alignment, which keeps the sticky header of `headerPx` clear of them.
export function revealOffset(
  start: number,
  end: number,
  view: { offset: number; height: number },
  headerPx: number,
): number | null {
  const top = view.offset + headerPx;
  const bottom = view.offset + view.height;
  // A row taller than the view shows its start, and stays put when it fills it.
  const larger = end - start > bottom - top;
  if (larger && start <= top && end >= bottom) return null;
  let target: number;
  if (end >= bottom) target = larger ? start - headerPx : end - view.height;
  else if (start <= top) target = start - headerPx;
  else return null;
  target = Math.max(0, target);
  return Math.abs(target - view.offset) < 0.5 ? null : target;
}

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
  // Dragging rows onto the rail.
  onDragStart?: (event: DragEvent, threadId: string) => void;
  onDragEnd?: () => void;
  // The row's Tag button.
  onTagMenu?: (event: MouseEvent, thread: ThreadSummary) => void;
  // The pointer enters or leaves a row with an invitation.
  onHoverInvite?: (threadId: string, hovering: boolean) => void;
}

// The handlers every row takes, as the same functions each time.
function rowHandlers(h: ThreadListHandlers) {
  const { onSelect, onOpenFullView, onToggleCheck, onContextMenu, onStar, onMark, onPin, onArchive } = h;
  const { onDragStart, onDragEnd, onTagMenu, onHoverInvite } = h;
  return { onSelect, onOpenFullView, onToggleCheck, onContextMenu, onStar, onMark, onPin, onArchive, onDragStart, onDragEnd, onTagMenu, onHoverInvite };
}

export interface ThreadListProps {
  list: ListState;
  selection: SelectionState;
  accounts: readonly AccountInfo[];
  categories: readonly Category[];
  // A full fetch runs.
  fetching: boolean;
  canModify: boolean;
  readerOpen: boolean;
  handlers: ThreadListHandlers;
  // The sticky header (ListHeader).
  header?: ReactNode;
  // Shown above the rows, scrolling with them (the follow-up strip).
  above?: ReactNode;
  // The thread whose menu is open.
  menuThreadId?: string | null;
  // Drawn after the rows (the server search row under search results).
  below?: ReactNode;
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

function EmptyState({ list, fetching, title }: { list: ListState; fetching: boolean; title: string }) {
  const { view, searchText, flags } = list;
  const search = searchText.trim() !== "";
  const unreadOnly = unreadOnlyInForce(view, searchText, flags);
  if (fetching) return <EmptyLine text="Fetching your inbox…" />;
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

function PagingFooter({ list, onLoadOlder }: { list: ListState; onLoadOlder: () => void }) {
  const { view, pagingState } = list;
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

// Rows like the real ones, laid out unseen while the first list is on its
// way: the first rows then find their code compiled and their fonts and
// text runs ready, instead of paying for that after the reply.
const noop = () => {};
function warmUpThreads(now: number): ThreadSummary[] {
  const thread = (id: string, unread: 0 | 1, at: number, count: number) =>
    normalizeThread({
      id,
      account_id: 0,
      // Letters, figures and the marks that mail is full of (dashes, quotes,
      // accents, arrows, currency), so fallback fonts are looked up now.
      subject: "Quarterly planning · notes — the 2024 review (draft #3)",
      snippet: "Thanks! See “the draft” – it’s €500 → Göteborg, São Paulo, Zürich & Ørestad?",
      from_name: "Alex Morgan-Lindqvist",
      last_message_at: at,
      message_count: count,
      unread,
      attachment: 1,
    });
  return [thread("warm-up-1", 1, now, 3), thread("warm-up-2", 0, now - 40 * 86_400_000, 1)];
}

function RowWarmUp({ handlers, unreadOnly }: { handlers: ThreadListHandlers; unreadOnly: boolean }) {
  const [threads] = useState(() => warmUpThreads(Date.now()));
  const heading = useMemo<DateHeading>(() => ({ index: 0, group: "today", end: 1 }), []);
  return (
    <div aria-hidden className="invisible absolute top-0 left-0 w-full">
      <DateHeadingRow heading={heading} first unreadOnly={unreadOnly} state="none" anyChecked={false} onSet={noop} />
      {threads.map((thread, index) => (
        <ThreadRow
          key={thread.id}
          thread={thread}
          index={index}
          selected={false}
          checked={false}
          anyChecked={false}
          showUnreadDot={!unreadOnly}
          readerOpen={false}
          modifyable={false}
          showAccount={false}
          showLabels={false}
          lined={false}
          {...rowHandlers(handlers)}
          menuOpen={false}
        />
      ))}
    </div>
  );
}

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

export function ThreadList(props: ThreadListProps) {
  const { list, selection, accounts, categories, canModify, readerOpen, handlers, header, menuThreadId = null } = props;
  const { shown, view, searchText, flags } = list;
  const { selected, checked } = selection;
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
    const map = new Map<string, CategoryMeta | undefined>();
    return (id: string | undefined) => {
      if (id === undefined) return undefined;
      if (!map.has(id)) map.set(id, categoryMeta(id, categories));
      return map.get(id);
    };
  }, [categories]);
  const accountNames = useMemo(() => new Map(accounts.map((a) => [a.id, a.name])), [accounts]);
  const showAccount = prefs.account && accounts.length > 1;

  // The height of a row without a heading at the pane's width: learnt from
  // one row the first time rows show at a width, exact from then on.
  const [rowPx, setRowPx] = useState(rowEstimatePx);
  const headingAtRef = useRef(headingAt);
  headingAtRef.current = headingAt;
  const sampledWidth = useRef<number | null>(null);
  const estimateSize = useCallback((i: number) => rowEstimate(i, headingAt.has(i), rowPx), [headingAt, rowPx]);
  // A row's height comes from its ResizeObserver entry, delivered after the
  // browser's own layout and before the paint. When React mounts a row its
  // height is taken as known or estimated: reading it there would lay out the
  // page in the middle of the commit, once per key press.
  const measureRow = useCallback(
    (element: Element, entry: ResizeObserverEntry | undefined, instance: Virtualizer<HTMLDivElement, Element>) => {
      const box = entry?.borderBoxSize?.[0];
      if (box) return Math.round(box.blockSize);
      const index = instance.indexFromElement(element);
      const known = instance.itemSizeCache.get(instance.options.getItemKey(index));
      if (known !== undefined) return known;
      const estimate = instance.options.estimateSize(index);
      const width = instance.scrollRect?.width ?? null;
      if (width === null || width === sampledWidth.current || !(element instanceof HTMLElement)) return estimate;
      sampledWidth.current = width;
      const height = element.offsetHeight;
      if (height <= 0) return estimate;
      const base = height - rowEstimate(index, headingAtRef.current.has(index), 0);
      if (base > 0) setRowPx(base);
      return height;
    },
    [],
  );
  // Keys and sizes are asked of every row when they change: they change only
  // when the ids or the headings do, not when a thread's flags do.
  const shownRef = useRef(shown);
  shownRef.current = shown;
  const keysVersion = useIdsVersion(shown);
  const getItemKey = useCallback((i: number) => shownRef.current[i]?.id ?? i, [keysVersion]);
  // A list that appears where none was shows its visible rows alone in its
  // first frame; the rows beyond them follow once that frame has painted.
  const committedCount = useRef(0);
  const fresh = useRef(false);
  if (committedCount.current === 0 && shown.length > 0) fresh.current = true;
  const [, afterFirstPaint] = useState(0);
  const warming = useRef<(() => void) | null>(null);
  useLayoutEffect(() => {
    committedCount.current = shown.length;
    if (!fresh.current || warming.current) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => {
        warming.current = null;
        fresh.current = false;
        afterFirstPaint((n) => n + 1);
      }, 0);
    });
    warming.current = () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  });
  useEffect(() => () => warming.current?.(), []);
  const virtualizer = useVirtualizer({
    count: shown.length,
    getScrollElement: () => paneRef.current,
    estimateSize,
    overscan: fresh.current ? 0 : rowOverscan,
    getItemKey,
    measureElement: measureRow,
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

  // The selected row into view ("auto"): worked out from the rows' known
  // positions and the pane's last scroll position, never from the page's
  // layout, so a key press lays the page out once, in its frame. A row
  // outside the rendered range is left to the virtualizer, which measures
  // its way there.
  const written = useRef<{ target: number; seen: number | null } | null>(null);
  useLayoutEffect(() => {
    const pane = paneRef.current;
    if (!pane || selected < 0 || selected >= shown.length) return;
    const range = virtualizer.range;
    const item = virtualizer.measurementsCache[selected];
    if (!item || !range || selected < range.startIndex - rowOverscan || selected > range.endIndex + rowOverscan) {
      written.current = null;
      virtualizer.scrollToIndex(selected, { align: "auto" });
      return;
    }
    const seen = virtualizer.scrollOffset;
    // A position written since the last scroll event is where the pane is.
    const offset = written.current && written.current.seen === seen ? written.current.target : (seen ?? 0);
    const height = virtualizer.scrollRect?.height ?? pane.clientHeight;
    const target = revealOffset(item.start, item.end, { offset, height }, headerHeight);
    if (target === null) return;
    written.current = { target, seen };
    pane.scrollTop = target;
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
    // Opaque, so the browser can scroll the pane on the compositor and paint
    // only the rows that change.
    <div ref={paneRef} className="relative h-full overflow-y-auto bg-canvas" aria-label="Threads" role="region">
      <div ref={headerRef} className="sticky top-0 z-10">
        {header}
      </div>
      <div ref={aboveRef}>
        {props.above}
        {list.loadedList === null && <p className="px-6 py-3 text-sm text-muted">Loading {title}…</p>}
        {list.loadedList !== null && shown.length === 0 && <EmptyState list={list} fetching={props.fetching} title={title} />}
      </div>
      <div
        role="listbox"
        aria-label={title}
        // Changes to the rows never reach the layout outside the list.
        className={`relative w-full [contain:strict] ${rowsContainer}`}
        style={{ height: virtualizer.getTotalSize() }}
      >
        {list.loadedList === null && <RowWarmUp handlers={handlers} unreadOnly={unreadOnly} />}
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
                {...rowHandlers(handlers)}
                onTrash={view.kind === "system" && view.id === "TRASH" ? undefined : handlers.onTrash}
                menuOpen={menuThreadId === thread.id}
              />
            </div>
          );
        })}
      </div>
      {paging && <PagingFooter list={list} onLoadOlder={handlers.onLoadOlder} />}
      {props.below && <div className={shown.length === 0 ? "pt-3" : ""}>{props.below}</div>}
    </div>
  );
}
