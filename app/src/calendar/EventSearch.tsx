// The event search in the week page's header: after a short pause in typing
// the sidecar's matches drop down under the box; picking one shows it.
import { Search } from "lucide-react";
import { type KeyboardEvent, type RefObject, useEffect, useId, useRef, useState } from "react";
import { formatClock, formatLongDay } from "../core/dates/dates";
import { sidecar } from "../core/sidecar";
import { calendarColour, calendarKey } from "./calendarColours";
import { type CalendarEvent, dedupeEvents } from "./events";
import { eventTime } from "./eventTime";

const pauseMs = 250;
const blurCloseMs = 150;
const minimumChars = 2;

export function searchEvents(q: string): Promise<CalendarEvent[]> {
  return sidecar.call<{ events: CalendarEvent[] }>("calendar.search", { q }).then((r) => dedupeEvents(r.events));
}

export function EventSearch({
  onPick,
  inputRef,
}: {
  onPick: (event: CalendarEvent) => void;
  inputRef?: RefObject<HTMLInputElement>;
}) {
  const [query, setQuery] = useState("");
  const [results, setResults] = useState<CalendarEvent[] | null>(null);
  const [running, setRunning] = useState(false);
  const [open, setOpen] = useState(false);
  const [highlight, setHighlight] = useState(0);
  const request = useRef(0);
  const ownInput = useRef<HTMLInputElement>(null);
  const field = inputRef ?? ownInput;
  const blurTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const listId = useId();
  const q = query.trim();

  useEffect(() => {
    if (q.length < minimumChars) {
      // A newer request number drops any answer still under way.
      request.current += 1;
      setResults(null);
      setRunning(false);
      return;
    }
    const mine = ++request.current;
    setRunning(true);
    const timer = setTimeout(() => {
      searchEvents(q).then(
        (events) => {
          if (mine !== request.current) return;
          setResults(events);
          setHighlight(0);
          setRunning(false);
        },
        () => {
          if (mine !== request.current) return;
          setResults([]);
          setRunning(false);
        },
      );
    }, pauseMs);
    return () => clearTimeout(timer);
  }, [q]);

  useEffect(
    () => () => {
      if (blurTimer.current) clearTimeout(blurTimer.current);
    },
    [],
  );

  const pick = (event: CalendarEvent) => {
    onPick(event);
    setOpen(false);
    field.current?.blur();
  };

  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    e.stopPropagation();
    const count = results?.length ?? 0;
    if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      const by = e.key === "ArrowDown" ? 1 : -1;
      setHighlight((h) => (count === 0 ? 0 : (h + by + count) % count));
    } else if (e.key === "Enter") {
      const hit = results?.[highlight];
      if (hit) {
        e.preventDefault();
        pick(hit);
      }
    } else if (e.key === "Escape") {
      e.preventDefault();
      setQuery("");
      setOpen(false);
      field.current?.blur();
    }
  };

  const showList = open && q.length >= minimumChars;
  const shown = results ?? [];
  return (
    <div className="relative min-w-0" data-event-search>
      <div className="flex h-8 items-center gap-2 rounded-md border border-line bg-canvas px-2 text-muted focus-within:border-accent">
        <Search size={14} aria-hidden className="shrink-0" />
        <input
          ref={field}
          type="text"
          value={query}
          placeholder="Search events"
          aria-label="Search events"
          role="combobox"
          aria-expanded={showList}
          aria-controls={listId}
          aria-autocomplete="list"
          className="min-w-0 flex-1 bg-transparent text-sm text-ink outline-none placeholder:text-muted"
          onChange={(e) => {
            setQuery(e.target.value);
            setOpen(true);
          }}
          onFocus={() => {
            if (blurTimer.current) clearTimeout(blurTimer.current);
            setOpen(true);
          }}
          onBlur={() => {
            blurTimer.current = setTimeout(() => setOpen(false), blurCloseMs);
          }}
          onKeyDown={onKeyDown}
        />
      </div>
      {showList && (
        <div
          id={listId}
          role="listbox"
          aria-label="Matching events"
          className="absolute top-full right-0 left-0 z-50 mt-1 overflow-y-auto rounded-md border border-line bg-elevated py-1 shadow-lg"
          style={{ maxHeight: "60vh" }}
        >
          {shown.length === 0 ? (
            <div className="px-3 py-2 text-sm text-muted">
              {running || results === null ? "Searching…" : "No events match."}
            </div>
          ) : (
            shown.map((event, i) => {
              const start = eventTime(event.start, event.allDay);
              const when = event.allDay ? formatLongDay(start) : `${formatLongDay(start)}, ${formatClock(start)}`;
              return (
                <div
                  key={`${event.accountId}:${event.id}`}
                  role="option"
                  aria-selected={i === highlight}
                  className={`flex cursor-default items-center gap-2 px-3 py-1.5 text-sm ${i === highlight ? "bg-hover" : ""}`}
                  onMouseEnter={() => setHighlight(i)}
                  // The press picks before the field loses the focus.
                  onMouseDown={(e) => {
                    e.preventDefault();
                    pick(event);
                  }}
                >
                  <span
                    aria-hidden
                    className="size-2.5 shrink-0 rounded-sm"
                    style={{ background: calendarColour(calendarKey(event.accountId, event.calendar)) }}
                  />
                  <span className="min-w-0 flex-1 truncate text-ink">{event.title || "Busy"}</span>
                  <span className="shrink-0 text-xs text-muted">{when}</span>
                </div>
              );
            })
          )}
        </div>
      )}
    </div>
  );
}
