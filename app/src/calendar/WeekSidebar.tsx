// The week page's side bar: "New event", the month navigator that picks the
// week, the calendars with their visibility, colour and removal, and "Hide
// weekends"; plus the icon rail and the footer of the side bar's other modes.
import { memo, useEffect, useMemo, useRef, useState } from "react";
import { CalendarPlus, ChevronLeft, ChevronRight, Mail, Plus, Settings as SettingsIcon } from "lucide-react";
import { cachedDateTimeFormat, isoWeekNumber } from "../core/dates";
import { IconButton } from "../core/IconButton";
import { shortcutHint } from "../core/keymap";
import { PromptDialog, type PromptConfig } from "../core/PromptDialog";
import { errorText } from "../core/shell";
import { withSignIn } from "../settings/signIn";
import { calendarColour, calendarKey, calendarPalette } from "./calendarColours";
import {
  calendarGroups,
  deleteCalendar,
  deleteQuestion,
  loadCalendarLists,
  removeCalendarFromList,
  removeQuestion,
  type CalendarListEntry,
  type ListedCalendar,
} from "./calendarLists";
import { setCalendarColour, setCalendarVisible, setHideWeekends, useCalendarPrefs } from "./calendarPrefs";
import { shiftDay } from "./dayPanelModel";
import type { CalendarEvent } from "./events";
import type { AccountChoice } from "./NewEventForm";
import { useDayChange } from "./today";
import { weekOf } from "./weekModel";

const customGradient = "conic-gradient(#ef4444, #f59e0b, #10b981, #3b82f6, #8b5cf6, #ec4899, #ef4444)";

function firstOfMonth(t: number): number {
  const d = new Date(t);
  return new Date(d.getFullYear(), d.getMonth(), 1).getTime();
}

function addMonths(month: number, by: number): number {
  const d = new Date(month);
  return new Date(d.getFullYear(), d.getMonth() + by, 1).getTime();
}

export interface WeekSidebarProps {
  accounts: readonly AccountChoice[];
  events: readonly CalendarEvent[];
  providers: ReadonlyMap<number, string>;
  weekStart: number;
  onWeek: (weekStart: number) => void;
  canCreate: boolean;
  onNewEvent: () => void;
  // A calendar was removed or deleted: the events are read again.
  onChanged: () => void;
  // A colour menu is open: a hovered, narrowed side bar stays open.
  onHold: (hold: boolean) => void;
}

export function WeekSidebar(props: WeekSidebarProps) {
  const composeHint = shortcutHint("compose");
  return (
    <div className="flex flex-col gap-4 px-3 pb-4">
      {props.canCreate && (
        <button
          type="button"
          title={composeHint ? `New event (${composeHint})` : "New event"}
          onClick={props.onNewEvent}
          className="flex h-8 items-center gap-2 rounded-md px-2 text-sm font-medium text-ink hover:bg-hover"
        >
          <CalendarPlus size={16} className="text-accent" aria-hidden />
          New event
        </button>
      )}
      <MonthNavigator weekStart={props.weekStart} onWeek={props.onWeek} />
      <CalendarList accounts={props.accounts} events={props.events} providers={props.providers} onChanged={props.onChanged} onHold={props.onHold} />
    </div>
  );
}

// Memoised: the week page draws again on every move of a drag.
export const MonthNavigator = memo(function MonthNavigator({ weekStart, onWeek }: { weekStart: number; onWeek: (weekStart: number) => void }) {
  const prefs = useCalendarPrefs();
  const [month, setMonth] = useState(() => firstOfMonth(weekStart + 259_200_000));
  // A new week shows its month in the same render (no second one after it).
  const [monthFor, setMonthFor] = useState(weekStart);
  if (monthFor !== weekStart) {
    setMonthFor(weekStart);
    setMonth(firstOfMonth(weekStart + 259_200_000));
  }
  // Left open over midnight, the navigator on the old day's month follows to the new day's.
  const today = useDayChange((previous, next) => {
    setMonth((shown) => (shown === firstOfMonth(previous) ? firstOfMonth(next) : shown));
  });
  const first = weekOf(month);
  const days = useMemo(() => Array.from({ length: 42 }, (_, i) => shiftDay(first, i)), [first]);
  // Made once: a formatter costs more than the rest of this render.
  const title = cachedDateTimeFormat(undefined, "monthNavigatorTitle", { month: "long", year: "numeric" }).format(month);
  const narrowDay = cachedDateTimeFormat(undefined, "monthNavigatorDay", { weekday: "narrow" });
  const weekEnd = shiftDay(weekStart, 7);
  const shownMonth = new Date(month).getMonth();
  return (
    <section aria-label="Month" className="text-xs">
      <div className="mb-1 flex items-center">
        <span className="flex-1 font-semibold text-ink">{title}</span>
        <IconButton size="sm" label="Previous month" icon={ChevronLeft} onClick={() => setMonth(addMonths(month, -1))} />
        <IconButton size="sm" label="Next month" icon={ChevronRight} onClick={() => setMonth(addMonths(month, 1))} />
      </div>
      <div className="grid gap-y-0.5 text-center" style={{ gridTemplateColumns: `repeat(${prefs.weekNumbers ? 8 : 7}, minmax(0, 1fr))` }}>
        {prefs.weekNumbers && <span />}
        {days.slice(0, 7).map((d) => (
          <span key={d} className="text-[10px] text-muted">
            {narrowDay.format(d)}
          </span>
        ))}
        {days.map((d, i) => {
          const inWeek = d >= weekStart && d < weekEnd;
          const look =
            d === today
              ? "bg-accent text-white"
              : inWeek
                ? "bg-hover text-ink"
                : new Date(d).getMonth() === shownMonth
                  ? "text-ink hover:bg-hover"
                  : "text-muted hover:bg-hover";
          return [
            prefs.weekNumbers && i % 7 === 0 ? (
              <span key={`w${d}`} title={`Week ${isoWeekNumber(d)}`} className="self-center text-[10px] text-muted opacity-60">
                {isoWeekNumber(d)}
              </span>
            ) : null,
            <button key={d} type="button" onClick={() => onWeek(weekOf(d))} className={`mx-auto size-6 rounded-full tabular-nums ${look}`}>
              {new Date(d).getDate()}
            </button>,
          ];
        })}
      </div>
    </section>
  );
});

// Memoised: a week step draws the month navigator again, not the list.
const CalendarList = memo(function CalendarList({
  accounts,
  events,
  providers,
  onChanged,
  onHold,
}: Pick<WeekSidebarProps, "accounts" | "events" | "providers" | "onChanged" | "onHold">) {
  const prefs = useCalendarPrefs();
  const [entries, setEntries] = useState<ReadonlyMap<string, CalendarListEntry>>(new Map());
  const [reload, setReload] = useState(0);
  const [menu, setMenu] = useState<string | null>(null);
  const [prompt, setPrompt] = useState<PromptConfig | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let current = true;
    loadCalendarLists().then(
      (list) => {
        if (current) setEntries(new Map(list.map((e) => [calendarKey(e.accountId, e.name), e])));
      },
      () => {},
    );
    return () => {
      current = false;
    };
  }, [reload]);

  useEffect(() => onHold(menu !== null), [menu, onHold]);

  const groups = useMemo(() => calendarGroups(events, prefs.hidden, accounts), [events, prefs.hidden, accounts]);

  const act = (calendar: ListedCalendar, entry: CalendarListEntry, remove: boolean) => {
    setMenu(null);
    const provider = providers.get(entry.accountId);
    const question = remove ? removeQuestion(calendar.name, entry, provider) : deleteQuestion(calendar.name, entry, provider);
    const needs = remove ? entry.needsPermission : entry.needsDeletePermission;
    setPrompt({
      ...question,
      onConfirm: () => {
        setError(null);
        const call = () => (remove ? removeCalendarFromList(entry) : deleteCalendar(entry));
        (needs ? withSignIn(call) : call()).then(
          (result) => {
            if (result === null) return;
            setCalendarVisible(calendar.key, true);
            setReload((n) => n + 1);
            onChanged();
          },
          (err: unknown) => setError(errorText(err)),
        );
      },
    });
  };

  return (
    <section aria-label="Calendars" title="Calendars" className="flex flex-col gap-2 text-sm">
      {groups.map((group) => (
        <div key={group.label} className="flex flex-col gap-0.5">
          <div className="px-1 text-[11px] font-semibold text-muted uppercase">{group.label}</div>
          {group.calendars.map((calendar) => (
            <CalendarRow
              key={calendar.key}
              calendar={calendar}
              shown={!prefs.hidden.includes(calendar.key)}
              colours={prefs.colours}
              menuOpen={menu === calendar.key}
              onMenu={(open) => setMenu(open ? calendar.key : null)}
              entry={entries.get(calendar.key)}
              onRemove={(entry) => act(calendar, entry, true)}
              onDelete={(entry) => act(calendar, entry, false)}
            />
          ))}
        </div>
      ))}
      {error && <p className="text-xs text-danger">{error}</p>}
      <label className="flex items-center gap-2 px-1 text-sm text-ink">
        <input type="checkbox" checked={prefs.hideWeekends} onChange={(e) => setHideWeekends(e.target.checked)} />
        Hide weekends
      </label>
      {prompt && <PromptDialog config={prompt} onClose={() => setPrompt(null)} />}
    </section>
  );
});

function CalendarRow({
  calendar,
  shown,
  colours,
  menuOpen,
  onMenu,
  entry,
  onRemove,
  onDelete,
}: {
  calendar: ListedCalendar;
  shown: boolean;
  colours: Record<string, string>;
  menuOpen: boolean;
  onMenu: (open: boolean) => void;
  entry: CalendarListEntry | undefined;
  onRemove: (entry: CalendarListEntry) => void;
  onDelete: (entry: CalendarListEntry) => void;
}) {
  const colour = calendarColour(calendar.key, colours);
  const row = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!menuOpen) return;
    const onPress = (e: PointerEvent) => {
      if (!row.current?.contains(e.target as Node)) onMenu(false);
    };
    window.addEventListener("pointerdown", onPress, true);
    return () => window.removeEventListener("pointerdown", onPress, true);
  }, [menuOpen, onMenu]);
  const inPalette = (calendarPalette as readonly string[]).includes(colour.toLowerCase());
  return (
    <div ref={row} className="relative">
      <div className="flex items-center gap-2 rounded px-1 py-0.5 hover:bg-hover">
        <button
          type="button"
          role="checkbox"
          aria-checked={shown}
          aria-label={`Show ${calendar.name}`}
          onClick={() => setCalendarVisible(calendar.key, !shown)}
          className="size-3.5 shrink-0 rounded-sm border-2"
          style={{ borderColor: colour, background: shown ? colour : "transparent" }}
        />
        <span className={`min-w-0 flex-1 truncate ${shown ? "text-ink" : "text-muted"}`}>{calendar.name}</span>
        <button type="button" title="Colour" aria-expanded={menuOpen} onClick={() => onMenu(!menuOpen)} className="rounded px-1 text-muted hover:text-ink">
          ···
        </button>
      </div>
      {menuOpen && (
        <div role="menu" aria-label={`${calendar.name} colour`} className="absolute inset-x-0 top-full z-30 rounded-md border border-line bg-elevated p-2 shadow-lg">
          <div className="grid grid-cols-5 gap-1.5">
            {calendarPalette.map((c) => (
              <button
                key={c}
                type="button"
                aria-label={`Colour ${c}`}
                aria-pressed={c === colour.toLowerCase()}
                onClick={() => {
                  setCalendarColour(calendar.key, c);
                  onMenu(false);
                }}
                className={`size-4 rounded-full ${c === colour.toLowerCase() ? "ring-2 ring-ink ring-offset-1" : ""}`}
                style={{ background: c }}
              />
            ))}
            <label
              title="Custom colour"
              data-testid="custom-swatch"
              className={`relative size-4 cursor-pointer overflow-hidden rounded-full ${inPalette ? "" : "ring-2 ring-ink ring-offset-1"}`}
              style={{ background: inPalette ? customGradient : colour }}
            >
              <input
                type="color"
                aria-label="Custom colour"
                value={colour}
                onChange={(e) => setCalendarColour(calendar.key, e.target.value)}
                className="absolute inset-0 cursor-pointer opacity-0"
              />
            </label>
          </div>
          {entry?.kind === "shared" && (
            <button type="button" onClick={() => onRemove(entry)} className="mt-2 w-full rounded px-2 py-1 text-left text-xs text-muted hover:bg-hover">
              Remove
            </button>
          )}
          {entry?.kind === "own" && (
            <button type="button" onClick={() => onDelete(entry)} className="mt-2 w-full rounded px-2 py-1 text-left text-xs text-danger hover:bg-hover">
              Delete…
            </button>
          )}
        </div>
      )}
    </div>
  );
}

export function WeekSidebarIcons({
  canCreate,
  onNewEvent,
  onClose,
  onSettings,
}: {
  canCreate: boolean;
  onNewEvent: () => void;
  onClose: () => void;
  onSettings?: () => void;
}) {
  const composeHint = shortcutHint("compose");
  return (
    <div className="flex h-full flex-col items-center gap-1 py-2">
      {canCreate && <IconButton size="md" label={composeHint ? `New event (${composeHint})` : "New event"} ariaLabel="New event" icon={Plus} onClick={onNewEvent} />}
      <div className="flex-1" />
      <IconButton size="md" label="Mail (Esc)" ariaLabel="Mail" icon={Mail} onClick={onClose} />
      {onSettings && <IconButton size="md" label="Settings" icon={SettingsIcon} onClick={onSettings} />}
    </div>
  );
}

export function WeekSidebarFooter({ onClose, onSettings }: { onClose: () => void; onSettings?: () => void }) {
  const item = "flex h-8 items-center gap-2 rounded-md px-2 text-sm text-ink hover:bg-hover";
  return (
    <div className="flex flex-col gap-px px-3 py-2">
      <button type="button" title="Mail (Esc)" onClick={onClose} className={item}>
        <Mail size={16} aria-hidden /> Mail
      </button>
      {onSettings && (
        <button type="button" onClick={onSettings} className={item}>
          <SettingsIcon size={16} aria-hidden /> Settings
        </button>
      )}
    </div>
  );
}

