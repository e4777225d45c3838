// The day panel beside the mail: one day as an hour grid with its all-day
// strip, the new-event drawer at the top, the details of a clicked event at
// the bottom, and the invitation of the open (or hovered) thread drawn at its
// time.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type CSSProperties, type ReactNode } from "react";
import { ChevronDown, ChevronLeft, ChevronRight, ChevronUp, Plus, X } from "lucide-react";
import { formatClock, formatHourLabel, formatShortDay, isoWeekNumber, localePartText } from "../core/dates";
import { dragRegion } from "../core/dragRegion";
import { hasWindowControls } from "../core/FullWindowPage";
import { IconButton } from "../core/IconButton";
import { shortcutHint, useKeymapVersion } from "../core/keymap";
import { errorText } from "../core/shell";
import { GridBlock } from "./GridBlock";
import { calendarKey, eventBlockStyle, responseSuffix } from "./calendarColours";
import { defaultCalendarAccount, useCalendarPrefs } from "./calendarPrefs";
import type { CalendarEventsResult } from "./calendarSidecar";
import { useCalendarEvents } from "./useCalendarEvents";
import {
  dayContent,
  defaultDraftStart,
  duplicateRequest,
  firstScrollTop,
  movedDraft,
  newDraft,
  shiftDay,
  type DraftRequest,
  type LoadedRange,
} from "./dayPanelModel";
import { draftTimes, eventCopyFields, type EventDraft } from "./drafts";
import { validateEventDraft } from "./eventCreation";
import { EventDetail } from "./EventDetail";
import { eventKeyText, eventsInRange, type CalendarEvent } from "./events";
import { eventTime } from "./eventTime";
import type { InvitationInfo } from "./invitation";
import { NewEventForm, type AccountChoice } from "./NewEventForm";
import { ResponseOutline } from "./ResponseOutline";
import { dayColumnHeight, gridOffset, hourHeight, nextMidnight, type TimeBlock } from "./timeGrid";
import { dayStart, useToday } from "./today";
import { UndoToast } from "./UndoToast";
import { useDaySwipe } from "./useDaySwipe";
import { useCreationGesture } from "./useCreationGesture";
import { useEventCreation } from "./useEventCreation";
import { useEventDrag, type EventDrag } from "./useEventDrag";
import { canMoveTimed } from "./eventDrag";
import { DragGhost } from "./DragGhost";

export type { AccountChoice };

// A request to open the new-event form filled in ("Make an event from this
// email"); the panel acts once per key.
export interface DayPrefill {
  key: number;
  title: string;
  people: { email: string; name: string }[];
  accountId: number;
}

export interface DayPanelProps {
  // Local midnight of the shown day.
  day: number;
  onDay: (day: number) => void;
  onClose: () => void;
  invite?: InvitationInfo | null;
  // The invitation is the hovered row's.
  peek?: boolean;
  prefill?: DayPrefill | null;
  accounts: readonly AccountChoice[];
  defaultAccountId?: number | null;
}

const liveIntervalMs = 300_000;
const minuteClockMs = 60_000;
const panelWidth = "clamp(300px, 25vw, 380px)";
const selectionFollowMs = 500;
const locatorSlackPx = 4;

// The motion duration in ms (0 when the user prefers reduced motion).
function motionMs(): number {
  if (typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches) return 0;
  const raw = getComputedStyle(document.documentElement).getPropertyValue("--motion-duration").trim();
  const value = parseFloat(raw);
  if (!Number.isFinite(value)) return 0;
  return raw.endsWith("ms") ? value : value * 1000;
}

function isTyping(element: Element | null): boolean {
  return !!element?.closest("input, textarea, select, dialog, [role='dialog'], [role='alertdialog']");
}

// The platform's short name of the local zone at noon of the day.
function localZoneName(day: number): string {
  return localePartText(undefined, day + 12 * 3_600_000, "timeZoneName", { timeZoneName: "short" });
}

interface AccountsState {
  ready: boolean;
  readyIds: number[];
  providers: Map<number, string>;
}

function accountsOf(result: CalendarEventsResult): AccountsState {
  return {
    ready: result.accounts.some((a) => a.state === "ready"),
    readyIds: result.accounts.filter((a) => a.state === "ready").map((a) => a.accountId),
    providers: new Map(result.accounts.map((a) => [a.accountId, a.provider])),
  };
}

export function DayPanel({ day, onDay, onClose, invite = null, peek = false, prefill = null, accounts, defaultAccountId }: DayPanelProps) {
  const today = useToday();
  const prefs = useCalendarPrefs();
  useKeymapVersion();
  const [now, setNow] = useState(() => Date.now());
  const [loaded, setLoaded] = useState<LoadedRange | null>(null);
  const [accountState, setAccountState] = useState<AccountsState>({ ready: true, readyIds: [], providers: new Map() });
  const [draft, setDraft] = useState<EventDraft | null>(null);
  const [closingDraft, setClosingDraft] = useState<EventDraft | null>(null);
  const [createError, setCreateError] = useState<string | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [selected, setSelected] = useState<CalendarEvent | null>(null);
  const [refresh, setRefresh] = useState(0);
  const [view, setView] = useState({ top: 0, height: 0 });
  const names = useRef(new Map<string, string>());
  const panel = useRef<HTMLDivElement>(null);
  const scroller = useRef<HTMLDivElement>(null);
  const strip = useRef<HTMLDivElement>(null);
  const drawer = useRef<HTMLDivElement>(null);
  const dayRef = useRef(day);
  dayRef.current = day;
  // A draft just opened: the drawer's opening brings its start into view.
  const scrollToDraft = useRef(false);

  const creation = useEventCreation(
    () => setRefresh((n) => n + 1),
    (message) => setCreateError(message),
  );
  const pending = creation.pending;

  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), minuteClockMs);
    return () => clearInterval(timer);
  }, []);

  // Loading: what the engine holds at once, then the live events.
  useEffect(() => setSelected(null), [day]);
  useCalendarEvents({
    from: shiftDay(day, -1),
    days: 3,
    refresh,
    everyMs: liveIntervalMs,
    onCached: (result) => {
      setLoaded({ day, events: result.events });
      setAccountState(accountsOf(result));
    },
    onLive: (result) => {
      setLoaded({ day, events: result.events });
      const shownDay = eventsInRange(result.events, day, nextMidnight(day));
      setSelected((sel) => (sel ? (shownDay.find((e) => e.accountId === sel.accountId && e.id === sel.id) ?? null) : null));
      setAccountState(accountsOf(result));
      setLoadError(null);
    },
    onError: (err) => setLoadError(errorText(err)),
  });

  const { readyIds, providers } = accountState;
  const canCreate = readyIds.length > 0;

  // Drafts.
  const openDraft = useCallback(
    (request: DraftRequest = {}) => {
      if (readyIds.length === 0) return;
      if (draft && request.start !== undefined && !request.fields) {
        setDraft(movedDraft(draft, request.start, request.end));
        return;
      }
      const start = request.start ?? defaultDraftStart(day, today, Date.now());
      const accountId = defaultCalendarAccount(readyIds, request.fields?.accountId, defaultAccountId) ?? readyIds[0]!;
      setDraft(newDraft(start, request.end, request.fields, accountId));
      setCreateError(null);
      setSelected(null);
      scrollToDraft.current = true;
    },
    [draft, day, today, readyIds, defaultAccountId],
  );

  // The closing drawer draws the draft until its transition ends (at once without one).
  const closeDraft = () => {
    setClosingDraft(motionMs() > 0 ? draft : null);
    setDraft(null);
  };

  const save = () => {
    if (!draft) return;
    const result = validateEventDraft(draft);
    if (typeof result === "string") {
      setCreateError(result);
      return;
    }
    creation.queue(result);
    setCreateError(null);
    closeDraft();
    const eventDay = dayStart(result.start);
    if (eventDay !== day) onDay(eventDay);
  };

  // A prefill opens the form once per key, as soon as an account is ready.
  const prefillKey = useRef<number | null>(null);
  useEffect(() => {
    if (!prefill || prefill.key === prefillKey.current || !canCreate) return;
    prefillKey.current = prefill.key;
    for (const person of prefill.people) if (person.name) names.current.set(person.email, person.name);
    openDraft({ fields: { title: prefill.title, people: prefill.people.map((p) => p.email), accountId: prefill.accountId } });
  }, [prefill, canCreate, openDraft]);

  const gesture = useCreationGesture({
    enabled: canCreate,
    onRange: (start, end) => openDraft({ start, end }),
    onClick: (halfHour) => {
      if (selected && !draft) setSelected(null);
      else openDraft({ start: halfHour });
    },
  });

  const drag = useEventDrag({
    providers,
    onSaved: () => setRefresh((n) => n + 1),
    onCopy: (event, start, end) => openDraft({ start, end, fields: eventCopyFields(event) }),
  });
  const shownLoaded = useMemo(() => (loaded ? { ...loaded, events: drag.apply(loaded.events) } : null), [loaded, drag.apply]);

  // What the three days show.
  const days = [shiftDay(day, -1), day, shiftDay(day, 1)];
  const contents = days.map((d) =>
    dayContent({ d, shownDay: day, loaded: shownLoaded, hidden: prefs.hidden, invite, draft, dragRange: gesture.range, pending }),
  );
  const shown = contents[1]!;
  const inviteBlock = shown.blocks.find((b) => b.invite) ?? null;

  // Scroll rule 1: each newly shown day (drawn from the range already loaded
  // when that covers it), and again when the first answer for that day comes.
  const swipe = useDaySwipe({ panel, strip, scroller, day, onDay });
  const firstScroll = useRef<{ day: number; withEvents: boolean } | null>(null);
  const answeredForDay = loaded?.day === day;
  useLayoutEffect(() => {
    const el = scroller.current;
    if (!el) return;
    // A swipe keeps the hours where they were, also when the day's answer comes.
    if (swipe.keepsScroll(day)) {
      firstScroll.current = { day, withEvents: true };
      return;
    }
    const seen = firstScroll.current;
    if (seen && seen.day === day && (seen.withEvents || !answeredForDay)) return;
    el.scrollTo({ top: firstScrollTop(shown.blocks, day, today, Date.now()) });
    firstScroll.current = { day, withEvents: answeredForDay };
  });

  // Scroll rule 2: another invitation on a day already drawn.
  const inviteKey = invite ? `${invite.uid}|${invite.start}` : null;
  const lastInvite = useRef(inviteKey);
  useEffect(() => {
    if (lastInvite.current === inviteKey) return;
    lastInvite.current = inviteKey;
    const el = scroller.current;
    if (!el || peek || !inviteBlock || !firstScroll.current?.withEvents || firstScroll.current.day !== day) return;
    const visible = inviteBlock.top >= el.scrollTop && inviteBlock.top + inviteBlock.height <= el.scrollTop + el.clientHeight;
    if (!visible) el.scrollTo({ top: Math.max(0, inviteBlock.top - hourHeight), behavior: "smooth" });
  });

  // Scroll rule 3: a newly selected timed event comes into view, also while the card below opens.
  const selectedKey = selected ? eventKeyText(selected) : null;
  useEffect(() => {
    const el = scroller.current;
    if (!el || !selected || selected.allDay) return;
    const top = gridOffset(eventTime(selected.start, false), day);
    const bottom = Math.min(gridOffset(eventTime(selected.end, false), day), dayColumnHeight);
    const follow = (behavior: ScrollBehavior) => {
      if (top < el.scrollTop || bottom + 8 > el.scrollTop + el.clientHeight) {
        el.scrollTo({ top: Math.max(0, Math.min(top - 8, bottom + 8 - el.clientHeight)), behavior });
      }
    };
    follow("smooth");
    if (typeof ResizeObserver !== "function") return;
    const observer = new ResizeObserver(() => follow("auto"));
    observer.observe(el);
    const timer = setTimeout(() => observer.disconnect(), selectionFollowMs);
    return () => {
      clearTimeout(timer);
      observer.disconnect();
    };
    // Only a change of the selected event moves the grid.
  }, [selectedKey]);

  // Scroll rule 4: the form's date or start moved to a hidden time of the shown day.
  const formMoved = useRef(false);
  const draftStart = draft && !draft.allDay ? draftTimes(draft).start : null;
  useEffect(() => {
    if (!formMoved.current) return;
    formMoved.current = false;
    const el = scroller.current;
    if (!el || draftStart === null || dayStart(draftStart) !== day) return;
    const top = gridOffset(draftStart, day);
    if (top < el.scrollTop || top + hourHeight > el.scrollTop + el.clientHeight) {
      el.scrollTo({ top: Math.max(0, top - hourHeight), behavior: "smooth" });
    }
  }, [draftStart, day]);

  // The drawer opening or closing keeps the grid's content still; a draft just
  // opened is brought one hour below the top as the drawer opens.
  const drawerOpen = draft !== null;
  const drawerWas = useRef(drawerOpen);
  useLayoutEffect(() => {
    const el = scroller.current;
    if (!el || drawerWas.current === drawerOpen) return;
    drawerWas.current = drawerOpen;
    const duration = motionMs();
    const startTop = el.getBoundingClientRect().top;
    const startScroll = el.scrollTop;
    let target: number | null = null;
    if (drawerOpen && scrollToDraft.current && draftStart !== null && dayStart(draftStart) === dayRef.current) {
      // Held still, the grid shows [startScroll + growth, startScroll + its height) once the drawer is open.
      const formHeight = Math.min(drawer.current?.scrollHeight ?? 0, window.innerHeight * 0.62);
      const growth = Math.max(0, formHeight - (drawer.current?.clientHeight ?? 0));
      const top = gridOffset(draftStart, dayRef.current);
      if (top < startScroll + growth || top + hourHeight > startScroll + el.clientHeight) target = Math.max(0, top - hourHeight);
    }
    scrollToDraft.current = false;
    if (typeof requestAnimationFrame !== "function") {
      if (target !== null) el.scrollTop = target;
      return;
    }
    const began = performance.now();
    let frame = requestAnimationFrame(function step(time) {
      const elapsed = Math.max(0, time - began);
      const progress = duration === 0 ? 1 : Math.min(1, elapsed / duration);
      const held = startScroll + (el.getBoundingClientRect().top - startTop);
      el.scrollTop = target === null ? held : held * (1 - progress) + target * progress;
      if (elapsed < duration + 60) frame = requestAnimationFrame(step);
    });
    return () => cancelAnimationFrame(frame);
    // The drawer's opening and closing only.
  }, [drawerOpen]);

  // Escape clears the selection when it is meant for the panel.
  useEffect(() => {
    if (!selected || draft) return;
    let pressedInside = true;
    const onPress = (e: PointerEvent) => {
      pressedInside = !!panel.current?.contains(e.target as Node);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      const active = document.activeElement;
      if (isTyping(active)) return;
      const inPanel = !!active && !!panel.current?.contains(active);
      const nothing = !active || active === document.body;
      if (!inPanel && !(nothing && pressedInside)) return;
      e.preventDefault();
      e.stopPropagation();
      setSelected(null);
    };
    window.addEventListener("pointerdown", onPress, true);
    window.addEventListener("keydown", onKey, true);
    return () => {
      window.removeEventListener("pointerdown", onPress, true);
      window.removeEventListener("keydown", onKey, true);
    };
  }, [selected, draft]);

  const formDraft = draft ?? closingDraft;
  const provider = selected ? providers.get(selected.accountId) : undefined;
  const closeHint = shortcutHint("dayPanel");

  // The invitation locator, while its block is out of view.
  let locator: "above" | "below" | null = null;
  if (inviteBlock && view.height > 0) {
    if (inviteBlock.top + inviteBlock.height <= view.top + locatorSlackPx) locator = "above";
    else if (inviteBlock.top >= view.top + view.height - locatorSlackPx) locator = "below";
  }
  const onScroll = () => {
    const el = scroller.current;
    if (el) setView({ top: el.scrollTop, height: el.clientHeight });
  };
  useLayoutEffect(onScroll, [day, drawerOpen, selectedKey]);

  const hours = useMemo(() => Array.from({ length: 23 }, (_, i) => i + 1), []);
  const nowTop = day === today ? gridOffset(now, day) : null;

  return (
    <div
      ref={panel}
      role="region"
      aria-label="Day"
      className="rail relative flex h-full min-h-0 flex-col"
      style={{ width: panelWidth, paddingTop: hasWindowControls() ? 44 : 0 }}
    >
      <div
        {...dragRegion}
        className="grid shrink-0 transition-[grid-template-rows] duration-[var(--motion-duration)] motion-reduce:transition-none"
        style={{ gridTemplateRows: drawerOpen ? "1fr" : "0fr" }}
        onTransitionEnd={(e) => {
          if (e.target === e.currentTarget && !drawerOpen) setClosingDraft(null);
        }}
      >
        <div ref={drawer} data-no-day-swipe className="min-h-0 overflow-hidden" style={{ maxHeight: "62vh", overflowY: drawerOpen ? "auto" : "hidden" }}>
          {formDraft && (
            <NewEventForm
              draft={formDraft}
              onChange={(next) => {
                if (!draft) return;
                if (next.date !== draft.date || next.start !== draft.start) formMoved.current = true;
                setDraft(next);
              }}
              onSave={save}
              onCancel={closeDraft}
              accountIds={readyIds}
              accounts={accounts}
              providers={providers}
              names={names.current}
              error={createError}
            />
          )}
        </div>
      </div>
      <header {...dragRegion} className="flex h-12 shrink-0 items-center gap-0.5 pr-2 pl-4">
        <h2 className="min-w-0 flex-1 truncate text-sm font-semibold text-ink">
          {formatShortDay(day)}
          {prefs.weekNumbers && <span className="ml-2 text-xs font-normal text-muted">Week {isoWeekNumber(day)}</span>}
        </h2>
        {!draft && canCreate && <IconButton size="sm" label="New event" icon={Plus} onClick={() => openDraft()} />}
        {day !== today && (
          <button
            type="button"
            onClick={() => onDay(today)}
            className="h-7 rounded-md px-2 text-xs text-muted hover:bg-hover hover:text-ink"
          >
            Today
          </button>
        )}
        <IconButton size="sm" label="Previous day" icon={ChevronLeft} onClick={() => onDay(shiftDay(day, -1))} />
        <IconButton size="sm" label="Next day" icon={ChevronRight} onClick={() => onDay(shiftDay(day, 1))} />
        {!draft && <IconButton size="sm" label={closeHint ? `Close (${closeHint})` : "Close"} icon={X} onClick={onClose} />}
      </header>
      {!accountState.ready && (
        <p className="px-4 pb-2 text-xs text-muted">Connect a calendar in Settings › Calendar to see events here.</p>
      )}
      {loadError && <p className="px-4 pb-1 text-xs text-danger">{loadError}</p>}
      {createError && !draft && <p className="px-4 pb-1 text-xs text-danger">{createError}</p>}
      <AllDayStrip
        day={day}
        events={shown.allDay}
        invite={shown.allDayInvite}
        draft={draft}
        pending={pending}
        selected={draft ? null : selectedKey}
        onSelect={setSelected}
      />
      <div className="relative min-h-0 flex-1">
        <div ref={scroller} onScroll={onScroll} className="absolute inset-0 overflow-x-hidden overflow-y-auto border-t border-line">
          <div className="relative" style={{ height: dayColumnHeight }}>
            <span className="absolute top-0.5 left-1 text-[10px] text-muted">{localZoneName(day)}</span>
            {hours.map((hour) => (
              <div key={hour} className="pointer-events-none absolute right-0 left-0" style={{ top: hour * hourHeight }}>
                <span className="absolute left-0 w-[44px] -translate-y-[6px] pr-1.5 text-right text-[10px] text-muted tabular-nums">
                  {formatHourLabel(hour)}
                </span>
              </div>
            ))}
            <div
              data-testid="day-grid"
              className="absolute inset-y-0 right-0 left-[48px]"
              onPointerDown={(e) => gesture.onPointerDown(e, day)}
            >
              {Array.from({ length: 24 }, (_, h) => (
                <div key={h} className="pointer-events-none absolute inset-x-0" style={{ top: h * hourHeight }}>
                  <div className="h-px bg-[color-mix(in_oklab,var(--line)_40%,transparent)]" />
                  <div className="mt-[21px] h-px bg-[color-mix(in_oklab,var(--line)_20%,transparent)]" />
                </div>
              ))}
              <div className="pointer-events-none absolute inset-0 overflow-hidden">
                <div ref={strip} className="absolute inset-0" data-testid="day-strip">
                  {contents.map((content, i) => (
                    <DayColumn
                      key={days[i]}
                      offset={i - 1}
                      blocks={content.blocks}
                      selected={draft ? null : selectedKey}
                      onSelect={setSelected}
                      drag={drag}
                      providers={providers}
                    />
                  ))}
                  {drag.ghost && !drag.ghost.event.allDay && dayStart(drag.ghost.start) === day && (
                    <div className="pointer-events-none absolute inset-y-0 right-2 left-0">
                      <DragGhost proposal={drag.ghost} day={day} />
                    </div>
                  )}
                  {nowTop !== null && (
                    <div aria-hidden className="pointer-events-none absolute right-2 left-0 h-0.5 bg-danger" style={{ top: nowTop - 1 }} />
                  )}
                </div>
              </div>
            </div>
          </div>
        </div>
        {locator && inviteBlock && (
          <button
            type="button"
            onClick={() => scroller.current?.scrollTo({ top: Math.max(0, inviteBlock.top - hourHeight), behavior: "smooth" })}
            className={`absolute left-1/2 z-10 flex max-w-[85%] -translate-x-1/2 items-center gap-1 rounded-full border border-dashed border-accent bg-surface px-3 py-1 text-xs text-ink shadow ${
              locator === "above" ? "top-2" : "bottom-2"
            }`}
          >
            {locator === "above" ? <ChevronUp size={13} aria-hidden /> : <ChevronDown size={13} aria-hidden />}
            <span className="truncate">{inviteBlock.invite?.title || "Invitation"}</span>
            <span className="shrink-0 text-muted">{formatClock(inviteBlock.start)}</span>
          </button>
        )}
      </div>
      {selected && (
        <div data-no-day-swipe className="max-h-[55%] shrink-0 overflow-y-auto border-t border-line">
          <EventDetail
            key={eventKeyText(selected)}
            event={selected}
            provider={provider}
            accounts={accounts}
            onClose={() => setSelected(null)}
            onChanged={() => setRefresh((n) => n + 1)}
            onDuplicate={() => openDraft(duplicateRequest(selected, eventCopyFields(selected)))}
          />
        </div>
      )}
      {pending && <UndoToast seconds={pending.seconds} onUndo={creation.undo} />}
      {drag.ui}
    </div>
  );
}

// One day's blocks; the days either side wait beside the shown one, seen only
// while a swipe pulls them in, and never take the pointer or the focus.
function DayColumn({
  offset,
  blocks,
  selected,
  onSelect,
  drag,
  providers,
}: {
  offset: number;
  blocks: readonly TimeBlock[];
  selected: string | null;
  onSelect: (event: CalendarEvent) => void;
  drag: EventDrag;
  providers: ReadonlyMap<number, string>;
}) {
  const shownDay = offset === 0;
  return (
    <div
      aria-hidden={!shownDay}
      className="pointer-events-none absolute inset-y-0 right-2 left-0"
      style={offset === 0 ? undefined : { transform: `translateX(calc(${offset * 100}% + ${offset * 12}px))` }}
    >
      {blocks.map((block) => (
        <GridBlock
          key={block.key}
          block={block}
          selected={!!block.event && eventKeyText(block.event) === selected}
          onSelect={onSelect}
          moving={shownDay && !!block.event && drag.isMoving(block.event)}
          drag={shownDay ? drag : null}
          columns={false}
          movable={shownDay && !!block.event && canMoveTimed(block.event, providers.get(block.event.accountId))}
        />
      ))}
    </div>
  );
}

function Chip({ children, dashed, style, className }: { children: ReactNode; dashed?: boolean; style?: CSSProperties; className?: string }) {
  return (
    <div
      className={`relative truncate rounded px-1.5 py-0.5 text-[11px] text-ink ${dashed ? "border border-dashed border-accent" : ""} ${className ?? ""}`}
      style={style}
    >
      {children}
    </div>
  );
}

function AllDayStrip({
  day,
  events,
  invite,
  draft,
  pending,
  selected,
  onSelect,
}: {
  day: number;
  events: readonly CalendarEvent[];
  invite: InvitationInfo | null;
  draft: EventDraft | null;
  pending: ReturnType<typeof useEventCreation>["pending"];
  selected: string | null;
  onSelect: (event: CalendarEvent) => void;
}) {
  const end = nextMidnight(day);
  const covers = (start: number, stop: number) => start < end && stop > day;
  const draftTimesNow = draft?.allDay ? draftTimes(draft) : null;
  const showDraft = draftTimesNow && covers(draftTimesNow.start, draftTimesNow.end);
  const showPending = pending?.allDay && covers(pending.start, pending.end);
  if (!showDraft && !showPending && !invite && events.length === 0) return null;
  return (
    <div className="flex shrink-0 flex-col gap-0.5 px-2 pb-1.5 pl-[48px]" aria-label="All day">
      {showDraft && <Chip dashed style={{ background: "color-mix(in oklab, var(--accent) 10%, transparent)" }}>{draft!.title || "New event"}</Chip>}
      {showPending && <Chip style={{ background: "color-mix(in oklab, var(--accent) 25%, transparent)" }}>{pending!.title}</Chip>}
      {invite && (
        <Chip dashed className="bg-surface">
          {invite.title || "Invitation"}
        </Chip>
      )}
      {events.map((event) => {
        const key = eventKeyText(event);
        const declined = event.response === "declined";
        return (
          <button
            key={key}
            type="button"
            aria-pressed={key === selected}
            title={`${event.title || "Busy"}${responseSuffix(event.response)}`}
            onClick={() => onSelect(event)}
            className={`relative truncate rounded px-1.5 py-0.5 text-left text-[11px] ${declined ? "text-muted line-through" : "text-ink"}`}
            style={eventBlockStyle(calendarKey(event.accountId, event.calendar), key === selected, event.response)}
          >
            <ResponseOutline calendar={calendarKey(event.accountId, event.calendar)} response={event.response} />
            {event.title || "Busy"}
          </button>
        );
      })}
    </div>
  );
}

export default DayPanel;
