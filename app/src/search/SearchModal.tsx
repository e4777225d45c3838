// The mailbox screen's search dialog: searches as the user types, draws the
// operators, completes the last word at the caret, suggests senders, lists the
// filters, lets the AI build a query from words, and saves a query as a view.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { useVirtualizer } from "@tanstack/react-virtual";
import { MessageSquare, Search } from "lucide-react";
import { Overlay } from "../core/Overlay";
import { formatListDate } from "../core/dates";
import { participantsText } from "../core/dates/names";
import { searchThreads, type ThreadSummary } from "../mailbox/api";
import { askForSearch, countMatches, searchPage, suggestAddresses, type SearchTurn } from "./api";
import { ServerSearch } from "./ServerSearch";
import {
  acceptCompletion,
  askExamples,
  completeLastWord,
  operatorSpans,
  searchFilterRows,
  suggestionRequest,
  usableSearchExamples,
} from "./searchLanguage";

export const liveSearchDelayMs = 150;
export const suggestDelayMs = 120;
// Rows asked for at a time: the first page shows at once, the next ones as the
// list is scrolled near its end.
export const searchPageSize = 200;
const loadAheadRows = 40;
// Counting every match reads them all, and the engine answers one request at
// a time: the count waits until the text has rested a little longer, so the
// rows for the next keystrokes do not queue behind counts of texts gone by.
export const countDelayMs = 300;

export interface SearchExchange {
  ask: string;
  query: string;
  summary: string;
}

export interface SearchModalProps {
  initialQuery: string;
  canAsk: boolean;
  categoryIds: readonly string[];
  resolveCategory: (id: string) => { chip: string; label: string } | undefined;
  onClose: () => void;
  // `complete` is false when only the first pages of the results had come:
  // the list then asks for the rest itself.
  onOpen: (query: string, results: ThreadSummary[], threadId: string, complete: boolean) => void;
  onSaveSmartFolder?: (query: string) => void;
}

const cycleKeys = new Set(["§", "½", "`", "~"]);

interface Found {
  query: string;
  threads: ThreadSummary[];
  // The engine's pages come first in `threads` (this many rows), the server
  // search's matches after them.
  paged: number;
  // Where the next page starts in the engine's order, and whether there is one.
  offset: number;
  more: boolean;
  // A page failed: no more are asked for, and the list asks for the rest on Enter.
  stalled: boolean;
  // How many the engine matches; null until counted (or when counting failed).
  total: number | null;
  // How many of the server search's rows `total` already holds: the engine
  // keeps what the server search finds, so a count asked after that counts them.
  covered: number;
}
const nothingFound: Found = { query: "", threads: [], paged: 0, offset: 0, more: false, stalled: false, total: 0, covered: 0 };
const rowHeight = 58;
const fixedRowHeight = () => rowHeight;

function rowName(t: ThreadSummary): string {
  if ((t.message_count ?? 0) > 1 && t.participants && t.participants.length > 0) return participantsText(t.participants);
  return t.from_name || t.from_email || "Unknown";
}

// The engine's count and the server's matches added to it; while uncounted,
// the rows loaded and a "+".
function matchCount(found: Found): string {
  const added = found.threads.length - found.paged;
  if (found.total !== null) return String(found.total + added - found.covered);
  return `${found.threads.length}${found.more ? "+" : ""}`;
}

export function SearchModal(props: SearchModalProps) {
  const { canAsk, categoryIds, onClose } = props;
  return (
    <Overlay
      onClose={onClose}
      label="Search"
      panelClassName="flex w-[min(680px,92vw)] flex-col overflow-hidden rounded-xl border border-line bg-elevated text-ink shadow-2xl"
    >
      <SearchPanel {...props} canAsk={canAsk} categoryIds={categoryIds} />
    </Overlay>
  );
}

export default SearchModal;

function SearchPanel({ initialQuery, canAsk, categoryIds, resolveCategory, onOpen, onSaveSmartFolder }: SearchModalProps) {
  const [query, setQuery] = useState(initialQuery);
  // The rows and the text they answer change together: Enter hands over
  // both from one drawing, never a new answer's text with the rows before it.
  const [found, showFound] = useState<Found>(nothingFound);
  const results = found.threads;
  const [searching, setSearching] = useState(false);
  const [highlight, setHighlight] = useState(0);
  const [senders, setSenders] = useState<string[]>([]);
  const [caretAtEnd, setCaretAtEnd] = useState(true);
  const [cycle, setCycle] = useState(0);
  const [askMode, setAskMode] = useState(false);
  const [askText, setAskText] = useState("");
  const [exchanges, setExchanges] = useState<SearchExchange[]>([]);
  const [asking, setAsking] = useState(false);
  const [askError, setAskError] = useState("");
  const [scrollLeft, setScrollLeft] = useState(0);
  const [serverRun, setServerRun] = useState(0);
  const [serverAvailable, setServerAvailable] = useState(false);
  // The rows last set, drawn or not yet: what the server row adds to.
  const foundRef = useRef(found);
  const setFound = useCallback((next: Found) => {
    foundRef.current = next;
    showFound(next);
  }, []);
  const searchSeq = useRef(0);
  const countTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const countSeq = useRef(0);
  // The query a count was asked for (answered or not).
  const countAsked = useRef<string | null>(null);
  const suggestSeq = useRef(0);
  const closed = useRef(false);
  const inputRef = useRef<HTMLInputElement>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const filterRows = searchFilterRows(categoryIds);
  const [example] = useState(() => {
    const usable = usableSearchExamples(categoryIds);
    return usable[Math.floor(Math.random() * usable.length)]!;
  });

  useEffect(() => {
    closed.current = false;
    inputRef.current?.select();
    return () => {
      closed.current = true;
    };
  }, []);

  // Counts the engine's matches of the rows shown; only the latest count answers.
  const askCount = useCallback((text: string) => {
    const seq = ++countSeq.current;
    const search = searchSeq.current;
    const now = foundRef.current;
    const covered = now.threads.length - now.paged;
    countAsked.current = text;
    countMatches(text).then(
      (count) => {
        const current = foundRef.current;
        if (closed.current || seq !== countSeq.current || search !== searchSeq.current || current.query !== text) return;
        setFound({ ...current, total: count, covered });
      },
      () => {},
    );
  }, [setFound]);

  // Live search: one call 150 ms after the last change; only the latest answers.
  useEffect(() => {
    const text = query.trim();
    const seq = ++searchSeq.current;
    countAsked.current = null;
    if (text === "") {
      setFound(nothingFound);
      setSearching(false);
      return;
    }
    setSearching(true);
    const latest = () => !closed.current && seq === searchSeq.current;
    const timer = setTimeout(() => {
      searchPage(text, searchPageSize).then(
        (page) => {
          if (!latest()) return;
          const n = page.threads.length;
          setFound({ query: text, threads: page.threads, paged: n, offset: n, more: page.more, stalled: false, total: page.more ? null : n, covered: 0 });
          setHighlight(0);
          setSearching(false);
          // Counting all the matches takes a while; the first rows do not wait for it.
          if (page.more) {
            countTimer.current = setTimeout(() => {
              if (latest()) askCount(text);
            }, countDelayMs);
          }
        },
        () => {
          if (!latest()) return;
          setFound({ ...nothingFound, query: text });
          setSearching(false);
        },
      );
    }, liveSearchDelayMs);
    return () => {
      clearTimeout(timer);
      clearTimeout(countTimer.current);
    };
  }, [query, setFound]);

  // Sender and recipient suggestions for a "from:" or "to:" being typed.
  useEffect(() => {
    const wanted = suggestionRequest(query);
    const seq = ++suggestSeq.current;
    if (!wanted) {
      setSenders([]);
      return;
    }
    const latest = () => !closed.current && seq === suggestSeq.current;
    const timer = setTimeout(() => {
      suggestAddresses(wanted.field, wanted.prefix).then(
        (list) => latest() && setSenders(list),
        () => latest() && setSenders([]),
      );
    }, suggestDelayMs);
    return () => clearTimeout(timer);
  }, [query]);

  const completion = caretAtEnd && !askMode ? completeLastWord(query, cycle, { categoryIds, senders }) : null;
  const trimmed = query.trim();
  const showExamples = askMode && query === "" && exchanges.length === 0 && !asking;
  const serverShown = trimmed !== "" && !searching && !trimmed.endsWith(":");
  const serverRow = serverShown && serverAvailable;
  const rowCount = showExamples
    ? askExamples.length
    : trimmed !== ""
      ? results.length + (serverRow ? 1 : 0)
      : askMode
        ? 0
        : filterRows.length;
  const shownHighlight = Math.min(highlight, Math.max(0, rowCount - 1));

  // The same functions while the results stay: a new one makes the list
  // work out every row's place again, thousands of them on each key press.
  const getItemKey = useCallback((i: number) => results[i]?.id ?? i, [results]);
  const virtualizer = useVirtualizer({
    count: trimmed !== "" && !showExamples ? results.length : 0,
    getScrollElement: () => listRef.current,
    estimateSize: fixedRowHeight,
    overscan: 6,
    initialRect: { width: 640, height: 8 * rowHeight },
    getItemKey,
  });

  // The next page, once the rows drawn come near the end of those loaded.
  const pageAsked = useRef<Found | null>(null);
  const lastDrawn = virtualizer.getVirtualItems().at(-1)?.index ?? -1;
  useEffect(() => {
    const now = foundRef.current;
    if (!now.more || now.stalled || now !== found || lastDrawn < now.paged - loadAheadRows || pageAsked.current === now) return;
    pageAsked.current = now;
    const seq = searchSeq.current;
    searchPage(now.query, searchPageSize, now.offset).then(
      (page) => {
        const current = foundRef.current;
        if (closed.current || seq !== searchSeq.current || current.query !== now.query || current.offset !== now.offset) return;
        const have = new Set(current.threads.map((t) => t.id));
        const fresh = page.threads.filter((t) => !have.has(t.id));
        setFound({
          ...current,
          threads: [...current.threads.slice(0, current.paged), ...fresh, ...current.threads.slice(current.paged)],
          paged: current.paged + fresh.length,
          offset: current.offset + page.threads.length,
          more: page.more,
        });
      },
      () => {
        // No endless asking: the rows loaded stay, and the list still gets them all on Enter.
        const current = foundRef.current;
        if (!closed.current && current.query === now.query && current.offset === now.offset) setFound({ ...current, stalled: true });
      },
    );
  }, [found, lastDrawn, setFound]);

  useLayoutEffect(() => {
    if (trimmed !== "" && !showExamples && shownHighlight < results.length) {
      // Scrolling to a row reads the list's size, which makes the browser lay
      // the page out at once: a row already in sight (the first row of new
      // results, most arrow presses) is left as it is.
      const top = virtualizer.scrollOffset ?? 0;
      const start = shownHighlight * rowHeight;
      if (start < top || start + rowHeight > top + (virtualizer.scrollRect?.height ?? 0)) {
        virtualizer.scrollToIndex(shownHighlight, { align: "auto" });
      }
    } else {
      listRef.current?.querySelector(`[data-row="${shownHighlight}"]`)?.scrollIntoView?.({ block: "nearest" });
    }
  }, [shownHighlight, trimmed, showExamples, results.length, virtualizer]);

  const editQuery = useCallback((text: string) => {
    setQuery(text);
    setCaretAtEnd(true);
    setHighlight(0);
    setCycle(0);
  }, []);

  const putCaretAtEnd = () =>
    requestAnimationFrame(() => {
      const input = inputRef.current;
      if (!input) return;
      input.setSelectionRange(input.value.length, input.value.length);
      setScrollLeft(input.scrollLeft);
    });

  const readCaret = () => {
    const input = inputRef.current;
    if (!input) return;
    setCaretAtEnd(input.selectionStart === input.selectionEnd && input.selectionEnd === input.value.length);
    setScrollLeft(input.scrollLeft);
  };

  // Opens the highlighted result, or starts the server search on its row.
  const open = (index: number) => {
    const row = results[index];
    if (row && found.query !== trimmed) {
      // The field changed since these results came (a completion, a quick
      // keystroke): the list must hold what the field says, so it is asked now.
      searchThreads(trimmed).then(
        (list) => {
          if (!closed.current && list.length > 0) onOpen(trimmed, list, list[0]!.id, true);
        },
        () => {},
      );
    } else if (row) onOpen(trimmed, results, row.id, !found.more);
    else if (index === results.length && serverRow) setServerRun((n) => n + 1);
  };

  const addFound = useCallback((more: ThreadSummary[]) => {
    const now = foundRef.current;
    const have = new Set(now.threads.map((t) => t.id));
    const added = more.filter((t) => !have.has(t.id));
    if (added.length === 0) return 0;
    // A count asked before these were kept may or may not hold them, by
    // which the engine answered first: it is asked again, and until then
    // the rows loaded are shown.
    const recount = countAsked.current === now.query;
    setFound({ ...now, threads: [...now.threads, ...added], ...(recount ? { total: null } : {}) });
    if (recount) askCount(now.query);
    return added.length;
  }, [setFound, askCount]);

  const ask = (text: string) => {
    if (asking || text.trim() === "") return;
    setAsking(true);
    setAskError("");
    const turns: SearchTurn[] = exchanges.flatMap((e) => [
      { role: "user" as const, text: e.ask },
      { role: "search" as const, text: e.query },
    ]);
    turns.push({ role: "user", text });
    askForSearch(turns).then(
      (answer) => {
        if (closed.current) return;
        setExchanges((list) => [...list, { ask: text, query: answer.query, summary: answer.summary }]);
        setAskText("");
        editQuery(answer.query);
        setAsking(false);
      },
      (error: unknown) => {
        if (closed.current) return;
        setAskError(error instanceof Error ? error.message : String(error));
        setAsking(false);
      },
    );
  };

  const switchMode = () => {
    setAskMode((on) => !on);
    setAskError("");
    inputRef.current?.focus();
  };

  const editByHand = (text: string) => {
    setAskMode(false);
    editQuery(text);
    inputRef.current?.focus();
    putCaretAtEnd();
  };

  const insertFilter = (text: string) => {
    editQuery(text);
    inputRef.current?.focus();
    putCaretAtEnd();
  };

  // Rows scrolled under a resting pointer get a mouse move of their own, at
  // the same place on the screen (and not always with a zero movement): only
  // a pointer the user moves takes the highlight from the arrow keys.
  const lastPointer = useRef<{ x: number; y: number } | null>(null);
  const pointerMoved = (e: { screenX: number; screenY: number }) => {
    const last = lastPointer.current;
    lastPointer.current = { x: e.screenX, y: e.screenY };
    return last !== null && (last.x !== e.screenX || last.y !== e.screenY);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    const move = (by: number) => {
      event.preventDefault();
      setHighlight(rowCount === 0 ? 0 : (shownHighlight + by + rowCount) % rowCount);
    };
    if (!askMode && completion && completion.count > 1 && (cycleKeys.has(event.key) || event.code === "Backquote")) {
      event.preventDefault();
      setCycle((c) => c + 1);
      return;
    }
    if (!askMode && completion?.accept && (event.key === "Tab" || (event.key === "ArrowRight" && caretAtEnd))) {
      event.preventDefault();
      editQuery(acceptCompletion(query, completion));
      putCaretAtEnd();
      return;
    }
    if (event.key === "Tab") {
      event.preventDefault();
      return;
    }
    if (event.key === "ArrowDown") return move(1);
    if (event.key === "ArrowUp") return move(-1);
    if (event.key !== "Enter") return;
    event.preventDefault();
    if (askMode) {
      if (askText.trim() !== "") ask(askText);
      else if (showExamples) ask(askExamples[shownHighlight]!);
      else if (trimmed !== "") open(shownHighlight);
      return;
    }
    if (trimmed !== "") open(shownHighlight);
    else {
      const row = filterRows[shownHighlight];
      if (row) insertFilter(row.insert);
    }
  };

  const placeholder = askMode
    ? exchanges.length > 0
      ? "Refine it, for example only unread"
      : "Describe the mail you want"
    : `Search mail, for example ${example}`;
  const counter =
    completion && completion.count > 1
      ? `§ ${completion.index + 1}/${completion.count}`
      : searching
        ? "…"
        : results.length > 0 && trimmed !== ""
          ? matchCount(found)
          : "";
  const fieldText = "px-2 py-3 text-[15px] font-normal leading-6 tracking-normal";

  return (
    <>
      <div className="flex items-center gap-2 border-b border-line px-4">
        {askMode ? <MessageSquare size={16} className="shrink-0 text-muted" /> : <Search size={16} className="shrink-0 text-muted" />}
        <div className="relative min-w-0 flex-1">
          {!askMode && (
            <div aria-hidden className="pointer-events-none absolute inset-0 overflow-hidden whitespace-pre">
              <div className={fieldText} style={{ transform: `translateX(${-scrollLeft}px)` }} data-testid="search-mirror">
                {operatorSpans(query).map((span, i) =>
                  span.operator ? (
                    <span key={i} className="text-accent">
                      {span.text}
                    </span>
                  ) : (
                    <span key={i}>{span.text}</span>
                  ),
                )}
                {completion && <span className="text-muted opacity-60">{completion.suffix}</span>}
              </div>
            </div>
          )}
          <input
            ref={inputRef}
            data-autofocus=""
            aria-label={askMode ? "Describe the mail you want" : "Search"}
            placeholder={placeholder}
            spellCheck={false}
            autoComplete="off"
            value={askMode ? askText : query}
            onChange={(e) => (askMode ? setAskText(e.target.value) : editQuery(e.target.value))}
            onKeyDown={onKeyDown}
            onKeyUp={readCaret}
            onClick={readCaret}
            onSelect={readCaret}
            onScroll={(e) => setScrollLeft(e.currentTarget.scrollLeft)}
            className={`relative w-full bg-transparent outline-none placeholder:text-muted ${fieldText} ${
              askMode ? "" : "text-transparent caret-ink"
            }`}
          />
        </div>
        {!askMode && counter && <span className="shrink-0 text-xs tabular-nums text-muted">{counter}</span>}
        {canAsk && (
          <button
            type="button"
            onClick={switchMode}
            title={askMode ? "Back to a search with filters" : "Describe what you want; the AI builds the search"}
            className="shrink-0 rounded-md border border-line px-2 py-1 text-xs hover:bg-hover"
          >
            {askMode ? "Search" : "Ask"}
          </button>
        )}
      </div>

      {askMode && (exchanges.length > 0 || asking || askError) && (
        <div className="flex flex-col gap-2 border-b border-line px-4 py-3 text-sm">
          {exchanges.map((e, i) => (
            <div key={i} className={i < exchanges.length - 1 ? "opacity-60" : ""}>
              <div>{e.ask}</div>
              <button
                type="button"
                title="Edit this search by hand"
                onClick={() => editByHand(e.query)}
                className="mt-1 rounded bg-hover px-1.5 py-0.5 font-mono text-xs"
              >
                {e.query}
              </button>
              {e.summary && <div className="mt-1 text-xs text-muted">{e.summary}</div>}
            </div>
          ))}
          {asking && <div className="text-muted">Building the search…</div>}
          {askError && <div className="text-danger">{askError}</div>}
        </div>
      )}

      <div
        ref={listRef}
        className="max-h-[60vh] overflow-y-auto"
        role="listbox"
        aria-label="Search results"
        aria-busy={trimmed !== "" && !askMode && (searching || found.query !== trimmed)}
      >
        {showExamples && (
          <div className="py-2">
            <div className="flex items-baseline gap-2 px-4 py-1 text-xs text-muted">
              <span className="font-semibold uppercase">Try</span>
              <span>1 AI request per message</span>
            </div>
            {askExamples.map((text, i) => (
              <button
                key={text}
                type="button"
                data-row={i}
                aria-selected={i === shownHighlight}
                onMouseMove={(e) => pointerMoved(e) && setHighlight(i)}
                onClick={() => ask(text)}
                className={`block w-full px-4 py-2 text-left text-sm ${i === shownHighlight ? "bg-hover" : ""}`}
              >
                {text}
              </button>
            ))}
          </div>
        )}
        {!askMode && trimmed === "" && (
          <div className="py-2">
            <div className="px-4 py-1 text-xs font-semibold uppercase text-muted">Filters</div>
            {filterRows.map((row, i) => (
              <button
                key={row.token}
                type="button"
                data-row={i}
                role="option"
                aria-selected={i === shownHighlight}
                onMouseMove={(e) => pointerMoved(e) && setHighlight(i)}
                onClick={() => insertFilter(row.insert)}
                className={`flex w-full items-baseline gap-3 px-4 py-1.5 text-left text-sm ${i === shownHighlight ? "bg-hover" : ""}`}
              >
                <span className="w-32 shrink-0 font-mono text-accent">{row.token}</span>
                <span className="text-muted">{row.description}</span>
              </button>
            ))}
          </div>
        )}
        {trimmed !== "" && !showExamples && (
          <>
            {!searching && results.length === 0 && (
              <div className="px-4 py-6 text-center text-sm text-muted">
                {trimmed.endsWith(":") ? "Keep typing a value…" : "No matches"}
              </div>
            )}
            <div style={{ height: virtualizer.getTotalSize(), position: "relative" }}>
              {virtualizer.getVirtualItems().map((item) => {
                const t = results[item.index]!;
                const category = t.category ? resolveCategory(t.category) : undefined;
                const on = item.index === shownHighlight;
                return (
                  <div
                    key={item.key}
                    role="option"
                    aria-selected={on}
                    data-row={item.index}
                    onMouseMove={(e) => pointerMoved(e) && setHighlight(item.index)}
                    onClick={() => open(item.index)}
                    style={{ position: "absolute", top: 0, left: 0, right: 0, height: rowHeight, transform: `translateY(${item.start}px)` }}
                    className={`flex cursor-default gap-2 px-4 py-2 text-sm ${on ? "bg-hover" : ""}`}
                  >
                    <span aria-hidden className={`mt-1.5 h-1.5 w-1.5 shrink-0 rounded-full ${t.unread ? "bg-accent" : "bg-transparent"}`} />
                    <div className="min-w-0 flex-1">
                      <div className="flex items-baseline gap-2">
                        <span className={`truncate ${t.unread ? "font-semibold" : ""}`}>{rowName(t)}</span>
                        {category && (
                          <span className={`shrink-0 rounded border px-1 text-[10px] ${category.chip}`}>{category.label}</span>
                        )}
                        <span className="ml-auto shrink-0 text-xs text-muted">{formatListDate(t.last_message_at)}</span>
                      </div>
                      <div className="truncate">
                        <span>{t.subject || "(no subject)"}</span>
                        <span className="text-muted"> — {t.summary || t.snippet}</span>
                      </div>
                    </div>
                  </div>
                );
              })}
            </div>
          </>
        )}
      </div>

      {serverShown && (
        <ServerSearch
          key={query}
          query={trimmed}
          run={serverRun}
          onFound={addFound}
          navIndex={results.length}
          keepFocus
          active={shownHighlight === results.length && serverAvailable}
          onHover={(e) => pointerMoved(e) && setHighlight(results.length)}
          onAvailable={setServerAvailable}
          className="border-t border-line"
        />
      )}

      {trimmed !== "" && onSaveSmartFolder && (
        <div className="flex items-center justify-between border-t border-line px-4 py-2 text-xs text-muted">
          <span>Keep this search in the rail</span>
          <button
            type="button"
            onClick={() => onSaveSmartFolder(trimmed)}
            className="rounded-md border border-line px-2 py-1 text-xs text-ink hover:bg-hover"
          >
            Save as view
          </button>
        </div>
      )}
    </>
  );
}
