// The week page: seven days side by side on the hour grid, an all-day row,
// the side bar, the event search in the header and the new-event form or an
// event's details, floating beside its day or docked at the right. A
// horizontal wheel slides the days sideways.
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent, type ReactNode, type RefObject } from "react";
import { ChevronLeft, ChevronRight, PanelLeft, Plus } from "lucide-react";
import { currentDateFormats, formatClockInZone, formatDayMonth, formatHourLabel, formatShortDay, isoWeekNumber } from "../core/dates";
import { zoneShortName } from "../core/dates/zones";
import { FullWindowPage, PageSidePanel, type SidebarMode } from "../core/FullWindowPage";
import { IconButton } from "../core/IconButton";
import { matchesShortcut, shortcutHint, useKeymapVersion } from "../core/keymap";
import { GridBlock } from "./GridBlock";
import { calendarKey, eventBlockStyle, responseSuffix } from "./calendarColours";
import { defaultCalendarAccount, setDockDetails, useCalendarPrefs } from "./calendarPrefs";
import type { CalendarEventsResult } from "./calendarSidecar";
import { useCalendarEvents } from "./useCalendarEvents";
import { dayContent, duplicateRequest, movedDraft, newDraft, shiftDay, type DraftRequest } from "./dayPanelModel";
import { dateText, draftTimes, eventCopyFields, type EventDraft } from "./drafts";
import { validateEventDraft } from "./eventCreation";
import { EventDetail } from "./EventDetail";
import { EventSearch } from "./EventSearch";
import { dedupeEvents, eventKeyText, type CalendarEvent } from "./events";
import { eventTime } from "./eventTime";
import { NewEventForm, type AccountChoice } from "./NewEventForm";
import { ResponseOutline } from "./ResponseOutline";
import { dayColumnHeight, gridOffset, hourHeight, nextMidnight, type TimeBlock } from "./timeGrid";
import { canMoveTimed } from "./eventDrag";
import { DragGhost } from "./DragGhost";
import { dayStart, useDayChange, useToday } from "./today";
import { UndoToast } from "./UndoToast";
import { useCreationGesture } from "./useCreationGesture";
import { useEventCreation } from "./useEventCreation";
import { useEventDrag, type EventDrag } from "./useEventDrag";
import { WeekSidebar, WeekSidebarFooter, WeekSidebarIcons } from "./WeekSidebar";
import { keepEqualBlocks, keepEqualEvents } from "./keptBlocks";
import { eventsByDay, heldStrip, slidWeekStart, visibleDays, weekOf, weekStrip, wholeColumns } from "./weekModel";

export { weekOf };

export interface WeekViewProps {
  accounts: readonly AccountChoice[];
  defaultAccountId?: number | null;
  onClose: () => void;
  onSettings?: () => void;
  start?: number;
  railMode?: SidebarMode;
  hoverExpand?: boolean;
  onCycleRail?: () => void;
  sidebarWidth?: number;
  onResizeSidebar?: (deltaX: number) => void;
  onResizeSidebarStart?: () => void;
}

const minuteClockMs = 60_000;
const noEvents: CalendarEvent[] = [];
const emptyDay: ReturnType<typeof dayContent> = { allDay: [], blocks: [], allDayInvite: null };
const halfHourMs = 1_800_000;
const gutterPx = 48;

// The second zone of the preferences, when the platform knows it.
function knownZone(zone: string | null): string | null {
  if (!zone) return null;
  try {
    new Intl.DateTimeFormat(undefined, { timeZone: zone });
    return zone;
  } catch {
    return null;
  }
}

function localZone(): string {
  return Intl.DateTimeFormat().resolvedOptions().timeZone;
}
const firstScrollPx = 7.5 * hourHeight;
const slideIdleMs = 140;
const stepSettleMs = 250;
const slideSettleMs = 480;
// How long the week steps pause before the strip is drawn again around the
// shown week: steps back and forth meanwhile only move the drawn strip.
const recentreMs = 200;
const popoverWidth = 320;
const pickScrollDelayMs = 50;
const popoverMaxTop = dayColumnHeight - 320;

interface Loaded {
  week: number;
  events: CalendarEvent[];
}

interface AccountsState {
  readyIds: number[];
  providers: Map<number, string>;
}

// The accounts of a reply; the state before when they say the same, so a
// reload does not draw every day again for a new but equal providers map.
function accountsOf(result: CalendarEventsResult, before: AccountsState): AccountsState {
  const readyIds = result.accounts.filter((a) => a.state === "ready").map((a) => a.accountId);
  const providers = new Map(result.accounts.map((a) => [a.accountId, a.provider]));
  const same =
    readyIds.length === before.readyIds.length &&
    readyIds.every((id, i) => id === before.readyIds[i]) &&
    providers.size === before.providers.size &&
    [...providers].every(([id, provider]) => before.providers.get(id) === provider);
  return same ? before : { readyIds, providers };
}

function isTyping(element: Element | null): boolean {
  return !!element?.closest("input, textarea, select, [contenteditable=''], [contenteditable='true']");
}

function reducedMotion(): boolean {
  return typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches;
}

export function WeekView(props: WeekViewProps) {
  const { accounts, defaultAccountId, onClose } = props;
  useKeymapVersion();
  const prefs = useCalendarPrefs();
  const today = useToday();
  const [weekStart, setWeekStart] = useState(() => weekOf(props.start ?? Date.now()));
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const [accountState, setAccountState] = useState<AccountsState>({ readyIds: [], providers: new Map() });
  const [draft, setDraft] = useState<EventDraft | null>(null);
  const [createError, setCreateError] = useState<string | null>(null);
  const [selected, setSelected] = useState<CalendarEvent | null>(null);
  const [refresh, setRefresh] = useState(0);
  const [now, setNow] = useState(() => Date.now());
  const [slide, setSlide] = useState({ offset: 0, moving: false, animate: false });
  const [view, setView] = useState({ top: firstScrollPx, height: 0 });
  const [holdSidebar, setHoldSidebar] = useState(false);
  const scroller = useRef<HTMLDivElement>(null);
  const columnsArea = useRef<HTMLDivElement>(null);
  const weekRef = useRef(weekStart);
  weekRef.current = weekStart;

  const creation = useEventCreation(
    () => setRefresh((n) => n + 1),
    (message) => setCreateError(message),
  );
  const pending = creation.pending;

  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), minuteClockMs);
    return () => clearInterval(timer);
  }, []);

  // A week that showed the old today follows the clock to the new one.
  useDayChange((previous, next) => {
    setWeekStart((start) => (start === weekOf(previous) ? weekOf(next) : start));
  });

  // Loading: what the engine holds at once, then the live events.
  // A step to a week beside the loaded one draws from what is loaded, so
  // holding j or k asks only for the week it stops on.
  const besideLoaded = !!loaded && [-7, 0, 7].some((n) => weekStart === shiftDay(loaded.week, n));
  useCalendarEvents({
    from: shiftDay(weekStart, -7),
    days: 21,
    refresh,
    settleMs: besideLoaded ? stepSettleMs : 0,
    onCached: (result) => {
      setLoaded((before) => ({ week: weekStart, events: keepEqualEvents(before?.events, result.events) }));
      setAccountState((before) => accountsOf(result, before));
    },
    onLive: (result) => {
      setLoaded((before) => ({ week: weekStart, events: keepEqualEvents(before?.events, result.events) }));
      setAccountState((before) => accountsOf(result, before));
      setSelected((sel) => (sel ? (result.events.find((e) => e.accountId === sel.accountId && e.id === sel.id) ?? sel) : null));
    },
  });

  const { readyIds, providers } = accountState;
  const canCreate = readyIds.length > 0;
  const shownDays = useMemo(() => visibleDays(weekStart, prefs.hideWeekends), [weekStart, prefs.hideWeekends]);
  // The drawn strip stays put while the shown week is within it: a week step
  // moves it sideways (painted already, on a layer of its own) and the strip
  // is drawn again around the new week once the steps pause. A slide works on
  // the strip around the shown week.
  const [drawnCentre, setDrawnCentre] = useState(weekStart);
  const held = heldStrip(slide.moving ? weekStart : drawnCentre, weekStart, prefs.hideWeekends);
  const centre = held.centre;
  const stripDays = useMemo(() => weekStrip(centre, prefs.hideWeekends).days, [centre, prefs.hideWeekends]);
  const strip = { days: stripDays, lead: held.lead };
  useEffect(() => {
    if (centre === weekStart) {
      if (drawnCentre !== weekStart) setDrawnCentre(weekStart);
      return;
    }
    const timer = setTimeout(() => setDrawnCentre(weekRef.current), recentreMs);
    return () => clearTimeout(timer);
  }, [centre, weekStart, drawnCentre]);
  const columns = shownDays.length;

  const scrollToHour = (t: number) => {
    const top = Math.max(0, gridOffset(t, dayStart(t)) - hourHeight);
    scroller.current?.scrollTo({ top: Math.floor(top / hourHeight) * hourHeight, behavior: "smooth" });
  };

  const pickFound = (event: CalendarEvent) => {
    const start = eventTime(event.start, event.allDay);
    setDraft(null);
    setCreateError(null);
    setWeekStart(weekOf(start));
    setSelected(event);
    // After the week has been drawn, so the scroll lands on the new grid.
    if (!event.allDay) setTimeout(() => scrollToHour(start), pickScrollDelayMs);
  };

  const openDraft = useCallback(
    (request: DraftRequest = {}) => {
      if (readyIds.length === 0) return;
      if (draft && request.start !== undefined && !request.fields) {
        setDraft(movedDraft(draft, request.start, request.end));
        return;
      }
      const t = Date.now();
      const start =
        request.start ??
        (t >= weekStart && t < shiftDay(weekStart, 7) ? Math.ceil(t / halfHourMs) * halfHourMs : weekStart + 9 * 3_600_000);
      const accountId = defaultCalendarAccount(readyIds, request.fields?.accountId, defaultAccountId) ?? readyIds[0]!;
      setDraft(newDraft(start, request.end, request.fields, accountId));
      setCreateError(null);
      setSelected(null);
      if (request.start === undefined) scrollToHour(start);
    },
    [draft, weekStart, readyIds, defaultAccountId],
  );

  // Steady handles for the side bar, so a week step does not draw its list again.
  const openDraftNow = useRef(openDraft);
  openDraftNow.current = openDraft;
  const newEvent = useCallback(() => openDraftNow.current(), []);
  const reload = useCallback(() => setRefresh((n) => n + 1), []);

  const save = () => {
    if (!draft) return;
    const result = validateEventDraft(draft);
    if (typeof result === "string") {
      setCreateError(result);
      return;
    }
    creation.queue(result);
    setCreateError(null);
    setDraft(null);
  };

  const drag = useEventDrag({
    providers,
    onSaved: () => setRefresh((n) => n + 1),
    onCopy: (event, start, end) => openDraft({ start, end, fields: eventCopyFields(event) }),
  });

  const gesture = useCreationGesture({
    enabled: canCreate,
    onRange: (start, end) => openDraft({ start, end }),
    onClick: (halfHour) => {
      if (selected && !draft) setSelected(null);
      else openDraft({ start: halfHour });
    },
  });

  // Keys, watched before anything else on the page while the week is open.
  const searchField = useRef<HTMLInputElement>(null);
  const search = useRef<() => void>(() => searchField.current?.focus());
  const keyState = useRef({ draft, selected, openDraft, onClose, onCycleRail: props.onCycleRail, canCreate });
  keyState.current = { draft, selected, openDraft, onClose, onCycleRail: props.onCycleRail, canCreate };
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented || isTyping(document.activeElement)) return;
      const s = keyState.current;
      const consume = () => {
        event.preventDefault();
        event.stopPropagation();
      };
      if (s.onCycleRail && matchesShortcut(event, "toggleRail")) {
        consume();
        s.onCycleRail();
        return;
      }
      if (matchesShortcut(event, "compose")) {
        consume();
        if (s.canCreate) s.openDraft();
        return;
      }
      if (event.metaKey || event.ctrlKey || event.altKey) return;
      switch (event.key) {
        case "Escape":
          consume();
          if (s.draft) setDraft(null);
          else if (s.selected) setSelected(null);
          else s.onClose();
          return;
        case "=":
        case "j":
        case "J":
          consume();
          setWeekStart((w) => shiftDay(w, 7));
          return;
        case "-":
        case "k":
        case "K":
          consume();
          setWeekStart((w) => shiftDay(w, -7));
          return;
        case "t":
        case "T":
          consume();
          setWeekStart(weekOf(Date.now()));
          return;
        case "2":
          consume();
          s.onClose();
          return;
        case "/":
          consume();
          search.current();
          return;
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);

  // 7:30 at the top when the page opens.
  useLayoutEffect(() => {
    if (scroller.current) scroller.current.scrollTop = firstScrollPx;
  }, []);

  // The sideways slide: the rows follow the wheel, then settle on whole columns.
  const slideRef = useRef({ offset: 0, idle: 0 as ReturnType<typeof setTimeout> | 0, settle: 0 as ReturnType<typeof setTimeout> | 0 });
  const hideWeekendsRef = useRef(prefs.hideWeekends);
  hideWeekendsRef.current = prefs.hideWeekends;
  const columnsRef = useRef(columns);
  columnsRef.current = columns;
  const content = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const element = content.current;
    if (!element) return;
    const s = slideRef.current;
    const moveBy = (f: number) => setWeekStart((w) => slidWeekStart(w, hideWeekendsRef.current, f));
    const onWheel = (event: WheelEvent) => {
      if (event.ctrlKey || Math.abs(event.deltaX) <= Math.abs(event.deltaY)) return;
      event.preventDefault();
      const width = (columnsArea.current?.clientWidth ?? 0) / columnsRef.current;
      if (width <= 0) return;
      clearTimeout(s.settle);
      s.offset -= event.deltaX;
      const f = wholeColumns(s.offset, width);
      if (Math.abs(f) >= columnsRef.current) {
        s.offset -= f * width;
        moveBy(f);
      }
      setSlide({ offset: s.offset, moving: true, animate: false });
      clearTimeout(s.idle);
      s.idle = setTimeout(() => {
        const b = Math.round(s.offset / width);
        const finish = () => {
          s.offset = 0;
          if (b !== 0) moveBy(b);
          setSlide({ offset: 0, moving: false, animate: false });
        };
        if (reducedMotion()) {
          finish();
          return;
        }
        setSlide({ offset: b * width, moving: true, animate: true });
        s.settle = setTimeout(finish, slideSettleMs);
      }, slideIdleMs);
    };
    element.addEventListener("wheel", onWheel, { passive: false });
    return () => {
      element.removeEventListener("wheel", onWheel);
      clearTimeout(s.idle);
      clearTimeout(s.settle);
    };
  }, []);

  // What the strip days show.
  const events = useMemo(() => drag.apply(loaded?.events ?? []), [drag.apply, loaded]);
  // A day's layout is worked out again only when what it draws from changed
  // (its own events, the hidden calendars, and a draft, gesture or waiting
  // create on that day), so a week step, a reply or a drag redraws only what
  // moved.
  //
  // Days that come into the strip out of view with events (the weeks either
  // side, a first load) are laid out after the shown week has been painted.
  const laidOut = useRef(new Map<number, { from: readonly unknown[]; events: readonly CalendarEvent[]; content: ReturnType<typeof dayContent> }>());
  const [layoutRound, setLayoutRound] = useState(0);
  const laidRound = useRef(0);
  const daysLeft = useRef(false);
  const contents = useMemo(() => {
    const byDay = eventsByDay(events, strip.days);
    const next = new Map<number, { from: readonly unknown[]; events: readonly CalendarEvent[]; content: ReturnType<typeof dayContent> }>();
    // The round asked for the days left lays out every day.
    const mayLeave = laidRound.current === layoutRound;
    laidRound.current = layoutRound;
    daysLeft.current = false;
    const out = strip.days.map((d, i) => {
      const inView = i >= strip.lead && i < strip.lead + columns;
      if (mayLeave && !inView && !laidOut.current.has(d) && byDay[i]!.length > 0) {
        daysLeft.current = true;
        return emptyDay;
      }
      const dayEvents = byDay[i]!;
      const range = gesture.range?.day === d ? gesture.range : null;
      const from = [
        prefs.hidden,
        draft && (range || draft.date === dateText(d)) ? draft : null,
        range,
        gesture.range !== null,
        pending && dayStart(pending.start) === d ? pending : null,
      ];
      const before = laidOut.current.get(d);
      let content = before?.content;
      if (!before || !sameItems(before.from, from) || !sameItems(before.events, dayEvents)) {
        const fresh = dayContent({ d, shownDay: d, loaded: { day: d, events: dayEvents }, hidden: prefs.hidden, invite: null, draft, dragRange: gesture.range, pending });
        content = { ...fresh, blocks: keepEqualBlocks(before?.content.blocks, fresh.blocks) };
      }
      next.set(d, { from, events: dayEvents, content: content! });
      return content!;
    });
    laidOut.current = next;
    return out;
    // The shown week moves within the strip without laying it out again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [strip.days, events, prefs.hidden, draft, gesture.range, pending, layoutRound]);
  useEffect(() => {
    if (!daysLeft.current) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => setLayoutRound((n) => n + 1), 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [contents]);
  // The blocks keep one drag handle across renders; each press reaches the current drag.
  const dragNow = useRef(drag);
  dragNow.current = drag;
  const blockDrag = useMemo<BlockDrag>(
    () => ({
      start: (...args) => dragNow.current.start(...args),
      startAllDay: (...args) => dragNow.current.startAllDay(...args),
      justDragged: () => dragNow.current.justDragged(),
    }),
    [],
  );
  const movingKey = drag.ghost && !drag.ghost.copy ? eventKeyText(drag.ghost.event) : null;
  // The all-day events of each strip day, for the row above the grid.
  const allDayChips = useMemo(() => {
    const allDay = events.filter((e) => e.allDay && !prefs.hidden.includes(calendarKey(e.accountId, e.calendar)));
    // A day without all-day events keeps one empty list, so its cell skips.
    return strip.days.map((day) => {
      const chips = allDay.filter((e) => eventTime(e.start, true) <= day && eventTime(e.end, true) > day);
      return chips.length === 0 ? noEvents : dedupeEvents(chips);
    });
  }, [events, strip.days, prefs.hidden]);
  const selectedKey = draft ? null : selected ? eventKeyText(selected) : null;
  // The strip of days sits in a sideways scroller (one for the all-day row,
  // one for the grid) scrolled to the shown week: a week step within the
  // drawn strip scrolls what is already painted. The slide moves the rows on
  // a layer of their own.
  const rowsStyle = {
    transform: slide.offset !== 0 || slide.animate ? `translateX(${slide.offset}px)` : undefined,
    transition: slide.animate ? `transform ${slideSettleMs}ms cubic-bezier(0.16, 1, 0.3, 1)` : "none",
    willChange: "transform",
  };
  const allDayStrip = useRef<HTMLDivElement>(null);
  const gridStrip = useRef<HTMLDivElement>(null);
  useStripScroll([allDayStrip, gridStrip], strip.lead, columns);
  const columnWidth = `${100 / columns}%`;

  const onScroll = () => {
    const el = scroller.current;
    if (el) setView({ top: el.scrollTop, height: el.clientHeight });
  };
  useEffect(onScroll, []);

  // The details or the form, docked or floating beside the anchor's day.
  const detailsContent = draft ? (
    <NewEventForm
      draft={draft}
      onChange={setDraft}
      onSave={save}
      onCancel={() => setDraft(null)}
      accountIds={readyIds}
      accounts={accounts}
      providers={providers}
      names={new Map()}
      error={createError}
      dock={{ docked: prefs.dockDetails, toggle: () => setDockDetails(!prefs.dockDetails) }}
    />
  ) : selected ? (
    <EventDetail
      key={eventKeyText(selected)}
      event={selected}
      provider={providers.get(selected.accountId)}
      accounts={accounts}
      onClose={() => setSelected(null)}
      onChanged={() => setRefresh((n) => n + 1)}
      onDuplicate={() => openDraft(duplicateRequest(selected, eventCopyFields(selected)))}
      dock={{ docked: prefs.dockDetails, toggle: () => setDockDetails(!prefs.dockDetails) }}
    />
  ) : null;
  const anchor = draft ? { start: draftTimes(draft).start, allDay: draft.allDay } : selected ? { start: eventTime(selected.start, selected.allDay), allDay: selected.allDay } : null;
  const anchorColumn = anchor ? shownDays.indexOf(dayStart(anchor.start)) : -1;

  const range = `${formatDayMonth(shownDays[0]!)} – ${formatDayMonth(shownDays[shownDays.length - 1]!)}`;
  const railHint = shortcutHint("toggleRail");
  const composeHint = shortcutHint("compose");
  const secondZone = knownZone(prefs.secondZone);
  const gutter = secondZone ? 2 * gutterPx : gutterPx;
  const firstShown = shownDays[0] ?? weekStart;
  const hourOnFirstDay = (hour: number) => {
    const t = new Date(firstShown);
    t.setHours(hour, 0, 0, 0);
    return t.getTime();
  };

  return (
    <FullWindowPage
      title="Week"
      onClose={onClose}
      headerCenter={<EventSearch onPick={pickFound} inputRef={searchField} />}
      closeButton={false}
      sidebar={
        <WeekSidebar
          accounts={accounts}
          events={loaded?.events ?? noEvents}
          providers={providers}
          weekStart={weekStart}
          onWeek={setWeekStart}
          canCreate={canCreate}
          onNewEvent={newEvent}
          onChanged={reload}
          onHold={setHoldSidebar}
        />
      }
      sidebarIcons={<WeekSidebarIcons canCreate={canCreate} onNewEvent={() => openDraft()} onClose={onClose} onSettings={props.onSettings} />}
      sidebarFooter={<WeekSidebarFooter onClose={onClose} onSettings={props.onSettings} />}
      holdSidebar={holdSidebar}
      sidebarMode={props.railMode}
      hoverExpand={props.hoverExpand}
      sidebarWidth={props.sidebarWidth}
      onResizeSidebar={props.onResizeSidebar}
      onResizeSidebarStart={props.onResizeSidebarStart}
      right={<PageSidePanel>{prefs.dockDetails ? detailsContent : null}</PageSidePanel>}
    >
      <div ref={content} className="flex h-full min-h-0 flex-col" data-testid="week-content">
        <div className="flex shrink-0 items-center gap-1 px-3 py-2">
          {props.onCycleRail && (
            <IconButton
              size="sm"
              label={railHint ? `Side bar: full, icons, hidden (${railHint})` : "Side bar: full, icons, hidden"}
              ariaLabel="Side bar: full, icons, hidden"
              icon={PanelLeft}
              onClick={props.onCycleRail}
            />
          )}
          {props.railMode === "hidden" && canCreate && (
            <IconButton
              size="sm"
              label={composeHint ? `New event (${composeHint})` : "New event"}
              ariaLabel="New event"
              icon={Plus}
              onClick={() => openDraft()}
            />
          )}
          <button
            type="button"
            title="This week (T)"
            onClick={() => setWeekStart(weekOf(Date.now()))}
            className="h-7 rounded-md px-2 text-xs text-muted hover:bg-hover hover:text-ink"
          >
            Today
          </button>
          <IconButton size="sm" label="Previous week (K)" icon={ChevronLeft} onClick={() => setWeekStart((w) => shiftDay(w, -7))} />
          <IconButton size="sm" label="Next week (J)" icon={ChevronRight} onClick={() => setWeekStart((w) => shiftDay(w, 7))} />
          <h2 className="ml-1 text-sm font-semibold text-ink" data-testid="week-range">
            {range}
          </h2>
          {prefs.weekNumbers && <span className="ml-2 text-xs text-muted">Week {isoWeekNumber(weekStart)}</span>}
          {createError && !draft && <span className="ml-3 text-xs text-danger">{createError}</span>}
        </div>
        <div className="flex shrink-0 border-b border-line">
          <div className="flex shrink-0 items-end pb-1 text-[10px] text-muted" style={{ width: gutter }}>
            {secondZone && (
              <>
                <span className="w-12 truncate pr-1.5 text-right opacity-70" title={secondZone} data-testid="second-zone-name">
                  {zoneShortName(secondZone, firstShown)}
                </span>
                <span className="w-12 truncate pr-1.5 text-right">{zoneShortName(localZone(), firstShown)}</span>
              </>
            )}
          </div>
          <div className="relative min-w-0 flex-1 overflow-hidden" style={{ marginRight: 16 }}>
            <div ref={allDayStrip} className={stripScrollerClass} style={stripScrollerStyle}>
              <div className="flex" style={rowsStyle}>
                {strip.days.map((d, i) => (
                  <AllDayCell
                    key={d}
                    day={d}
                    width={columnWidth}
                    today={d === today}
                    chips={allDayChips[i]!}
                    draft={draft}
                    pending={pending}
                    selected={selectedKey}
                    movingKey={movingKey}
                    ghost={drag.ghost?.event.allDay ? drag.ghost : null}
                    onSelect={setSelected}
                    drag={blockDrag}
                  />
                ))}
              </div>
            </div>
          </div>
        </div>
        <div className="relative min-h-0 flex-1">
          <div ref={scroller} onScroll={onScroll} className="absolute inset-0 overflow-x-hidden overflow-y-auto" data-testid="week-scroller">
            <div className="relative flex" style={{ height: dayColumnHeight }}>
              {secondZone && (
                <div className="relative shrink-0 opacity-70" style={{ width: gutterPx }} data-testid="second-zone-hours">
                  {gutterHours.map((hour) => (
                    <span
                      key={hour}
                      className="absolute right-0 w-full -translate-y-[6px] pr-1.5 text-right text-[10px] text-muted tabular-nums"
                      style={{ top: hour * hourHeight }}
                    >
                      {formatClockInZone(hourOnFirstDay(hour), secondZone)}
                    </span>
                  ))}
                </div>
              )}
              <HourGutter formats={currentDateFormats()} />
              <div ref={columnsArea} data-testid="week-columns" className="relative min-w-0 flex-1 overflow-hidden" style={{ marginRight: 16 }}>
                <HourLines />
                <div ref={gridStrip} className={`absolute inset-0 ${stripScrollerClass}`} style={stripScrollerStyle}>
                  <div className="flex h-full" style={rowsStyle}>
                    {strip.days.map((d, i) => (
                      <WeekColumn
                        key={d}
                        day={d}
                        width={columnWidth}
                        blocks={contents[i]!.blocks}
                        selectedKey={hasBlock(contents[i]!.blocks, selectedKey) ? selectedKey : null}
                        movingKey={hasBlock(contents[i]!.blocks, movingKey) ? movingKey : null}
                        ghost={drag.ghost && !drag.ghost.event.allDay && dayStart(drag.ghost.start) === d ? drag.ghost : null}
                        nowTop={d === today ? gridOffset(now, d) - 1 : null}
                        providers={providers}
                        onSelect={setSelected}
                        drag={blockDrag}
                        onGridPointerDown={gesture.onPointerDown}
                      />
                    ))}
                  </div>
                </div>
                {!prefs.dockDetails && detailsContent && anchor && anchorColumn >= 0 && !slide.moving && (
                  <WeekPopover
                    column={anchorColumn}
                    columns={columns}
                    top={anchor.allDay ? 0 : Math.min(popoverMaxTop, Math.max(0, gridOffset(anchor.start, dayStart(anchor.start))))}
                    view={view}
                  >
                    {detailsContent}
                  </WeekPopover>
                )}
              </div>
            </div>
          </div>
        </div>
        {pending && <UndoToast seconds={pending.seconds} onUndo={creation.undo} />}
        {drag.ui}
      </div>
    </FullWindowPage>
  );
}

// The grid's hour and half-hour lines and the local hour labels: drawn once.
const gutterHours = Array.from({ length: 23 }, (_, i) => i + 1);

const HourLines = memo(function HourLines() {
  return Array.from({ length: 24 }, (_, h) => (
    <div key={h} className="pointer-events-none absolute inset-x-0" style={{ top: h * hourHeight }}>
      <div className="h-px bg-[color-mix(in_oklab,var(--line)_40%,transparent)]" />
      <div className="mt-[21px] h-px bg-[color-mix(in_oklab,var(--line)_20%,transparent)]" />
    </div>
  ));
});

// Drawn again when the date formats change.
const HourGutter = memo(function HourGutter(_: { formats: ReturnType<typeof currentDateFormats> }) {
  return (
    <div className="relative shrink-0" style={{ width: gutterPx }}>
      {gutterHours.map((hour) => (
        <span
          key={hour}
          className="absolute right-0 w-full -translate-y-[6px] pr-1.5 text-right text-[10px] text-muted tabular-nums"
          style={{ top: hour * hourHeight }}
        >
          {formatHourLabel(hour)}
        </span>
      ))}
    </div>
  );
});

// The strip scrollers: sideways only, without a scroll bar, scrolled from
// here (a sideways wheel slides the strip instead). Scrolled on a layer of
// their own even where the text would be drawn less sharply, so a week step
// neither paints the days again nor sorts their blocks into layers again.
const stripScrollerStyle = { overflowX: "scroll", overflowY: "hidden", scrollbarWidth: "none", willChange: "scroll-position" } as const;
const stripScrollerClass = "[&::-webkit-scrollbar]:hidden";

// Keeps the strip scrollers on the shown week's first column, also when the
// page is resized or a slanted wheel scrolled them a little.
function useStripScroll(scrollers: readonly RefObject<HTMLDivElement | null>[], lead: number, columns: number) {
  const place = useRef(() => {});
  place.current = () => {
    for (const ref of scrollers) {
      const element = ref.current;
      if (!element) continue;
      const left = (lead * element.clientWidth) / columns;
      if (Math.abs(element.scrollLeft - left) >= 1) element.scrollLeft = left;
    }
  };
  useLayoutEffect(() => place.current(), [lead, columns]);
  useEffect(() => {
    const elements = scrollers.map((ref) => ref.current).filter((e): e is HTMLDivElement => !!e);
    const onScroll = () => place.current();
    for (const element of elements) element.addEventListener("scroll", onScroll, { passive: true });
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(onScroll);
    for (const element of elements) observer?.observe(element);
    return () => {
      observer?.disconnect();
      for (const element of elements) element.removeEventListener("scroll", onScroll);
    };
    // The scrollers are there for the page's life.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
}

// Which side of its column the floating card opens on: left of the last two.
export function popoverSide(column: number, columns: number): { left?: string; right?: string } {
  if (column >= columns - 2) return { right: `calc(${((columns - column) / columns) * 100}% + 8px)` };
  return { left: `calc(${((column + 1) / columns) * 100}% + 8px)` };
}

export function WeekPopover({
  column,
  columns,
  top,
  view,
  children,
}: {
  column: number;
  columns: number;
  top: number;
  view: { top: number; height: number };
  children: ReactNode;
}) {
  const card = useRef<HTMLDivElement>(null);
  const [height, setHeight] = useState(0);
  useLayoutEffect(() => {
    const element = card.current;
    if (!element) return;
    const measure = () => setHeight(element.offsetHeight);
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  const low = view.top + 8;
  const high = view.top + view.height - height - 8;
  const placed = Math.max(low, Math.min(top, high));
  return (
    <div
      ref={card}
      role="dialog"
      aria-label="Event"
      data-testid="week-popover"
      className="absolute z-20 overflow-y-auto rounded-lg border border-line bg-surface p-4 shadow-2xl"
      style={{ ...popoverSide(column, columns), top: placed, width: popoverWidth, maxHeight: view.height > 0 ? view.height - 16 : undefined }}
      onPointerDown={(e) => e.stopPropagation()}
    >
      {children}
    </div>
  );
}

type BlockDrag = Pick<EventDrag, "start" | "startAllDay" | "justDragged">;

function sameItems(a: readonly unknown[], b: readonly unknown[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

// Whether a day draws the event: a selection or a drag then draws again only
// the days it is on.
function hasBlock(blocks: readonly TimeBlock[], key: string | null): boolean {
  return key !== null && blocks.some((b) => b.key === key);
}

// Each block is a few elements with their own inline styles, and the first
// frame after a reply styles and lays out every one of them: eight per
// crowded day keep that frame of a full week short.
const firstDrawnBlocks = 8;

// How many of a day's blocks are drawn: a crowded day that comes into the
// strip draws its earliest blocks at once and the rest on the next frame, in
// the same order, so the week shows before thousands of blocks are drawn.
// Once all are drawn, every later block is drawn at once.
function useGrowingCount(total: number): number {
  const [drawn, setDrawn] = useState(firstDrawnBlocks);
  useEffect(() => {
    if (drawn >= total) return;
    const frame = requestAnimationFrame(() => setDrawn(Infinity));
    return () => cancelAnimationFrame(frame);
  }, [drawn, total]);
  return drawn;
}

// One day of the hour grid. Memoised: a week step draws only the days that
// came into the strip, and a drag only the day its proposal is on.
const WeekColumn = memo(function WeekColumn({
  day,
  width,
  blocks,
  selectedKey,
  movingKey,
  ghost,
  nowTop,
  providers,
  onSelect,
  drag,
  onGridPointerDown,
}: {
  day: number;
  width: string;
  blocks: readonly TimeBlock[];
  selectedKey: string | null;
  movingKey: string | null;
  ghost: EventDrag["ghost"];
  nowTop: number | null;
  providers: ReadonlyMap<number, string>;
  onSelect: (event: CalendarEvent) => void;
  drag: BlockDrag;
  onGridPointerDown: (event: ReactPointerEvent<HTMLElement>, day: number) => void;
}) {
  const drawn = useGrowingCount(blocks.length);
  return (
    <div
      data-day={day}
      aria-label={formatShortDay(day)}
      className="relative h-full shrink-0 border-l border-[color-mix(in_oklab,var(--line)_40%,transparent)]"
      // Painted apart from the other days, on a layer of its own: a drag or a
      // week step that moves it sideways does not paint its blocks again.
      style={{ width, contain: "strict", willChange: "transform" }}
      onPointerDown={(e) => {
        if (e.target === e.currentTarget) onGridPointerDown(e, day);
      }}
    >
      {blocks.slice(0, drawn).map((block) => {
        const key = block.event ? eventKeyText(block.event) : null;
        return (
          <GridBlock
            key={block.key}
            block={block}
            selected={key !== null && key === selectedKey}
            onSelect={onSelect}
            drag={drag}
            columns
            moving={key !== null && key === movingKey}
            movable={!!block.event && canMoveTimed(block.event, providers.get(block.event.accountId))}
          />
        );
      })}
      {ghost && <DragGhost proposal={ghost} day={day} />}
      {nowTop !== null && <div aria-hidden className="pointer-events-none absolute inset-x-0 h-0.5 bg-danger" style={{ top: nowTop }} />}
    </div>
  );
});

const AllDayCell = memo(function AllDayCell({
  day,
  width,
  today,
  chips,
  draft,
  pending,
  selected,
  movingKey,
  ghost,
  onSelect,
  drag,
}: {
  day: number;
  width: string;
  today: boolean;
  chips: readonly CalendarEvent[];
  draft: EventDraft | null;
  pending: ReturnType<typeof useEventCreation>["pending"];
  selected: string | null;
  movingKey: string | null;
  ghost: EventDrag["ghost"];
  onSelect: (event: CalendarEvent) => void;
  drag: BlockDrag;
}) {
  const end = nextMidnight(day);
  const draftRange = draft?.allDay ? draftTimes(draft) : null;
  const covers = (start: number, stop: number) => start < end && Math.max(stop, start + 1) > day;
  return (
    <div className="flex shrink-0 flex-col gap-0.5 px-0.5 pb-1" style={{ width }} data-allday={day}>
      <div className={`px-1 text-xs ${today ? "font-semibold text-ink" : "text-muted"}`}>{formatShortDay(day)}</div>
      {chips.map((event) => {
        const key = eventKeyText(event);
        const declined = event.response === "declined";
        return (
          <button
            key={key}
            type="button"
            aria-pressed={key === selected}
            title={`${event.title || "Busy"}${responseSuffix(event.response)}`}
            onPointerDown={(e) => drag.startAllDay(e, event)}
            onClick={() => {
              if (!drag.justDragged()) onSelect(event);
            }}
            className={`relative truncate rounded px-1.5 py-0.5 text-left text-[11px] ${key === movingKey ? "opacity-35" : ""} ${declined ? "text-muted line-through" : "text-ink"} ${key === selected ? "shadow-sm" : ""}`}
            style={eventBlockStyle(calendarKey(event.accountId, event.calendar), key === selected, event.response)}
          >
            <ResponseOutline calendar={calendarKey(event.accountId, event.calendar)} response={event.response} />
            {event.title || "Busy"}
          </button>
        );
      })}
      {ghost && covers(ghost.start, ghost.end) && (
        <div
          data-testid="drag-ghost"
          className="pointer-events-none truncate rounded px-1.5 py-0.5 text-[11px] text-ink shadow-md"
          style={eventBlockStyle(calendarKey(ghost.event.accountId, ghost.event.calendar), true, null)}
        >
          {ghost.event.title || "Busy"}
        </div>
      )}
      {draftRange && covers(draftRange.start, draftRange.end) && (
        <div className="truncate rounded border border-dashed border-accent px-1.5 py-0.5 text-[11px] text-ink">{draft!.title || "New event"}</div>
      )}
      {pending?.allDay && covers(pending.start, pending.end) && (
        <div className="truncate rounded px-1.5 py-0.5 text-[11px] text-ink" style={{ background: "color-mix(in oklab, var(--accent) 25%, transparent)" }}>
          {pending.title}
        </div>
      )}
    </div>
  );
});

export default WeekView;
