// The day panel of the mailbox's day drawer: one day's hours, moved day by
// day, with the invitation the reader shows drawn at its time. Events of the
// calendars, the new-event form and the swipe between days come with the
// calendar's own work.
import { useEffect, useRef } from "react";
import { ChevronLeft, ChevronRight, MapPin, X } from "lucide-react";
import { formatClock, formatHourLabel, formatLongDay } from "../core/dates";
import { IconButton } from "../core/IconButton";
import { eventTime } from "./eventTime";
import type { InvitationInfo } from "./invitation";
import { dayStart, useToday } from "./today";

export interface DayPanelAccount {
  id: number;
  label: string;
}

export interface EventPrefill {
  key: number;
  title: string;
  people: { email: string; name: string }[];
  accountId: number;
}

export interface DayPanelProps {
  // Local midnight of the day shown.
  day: number;
  onDay: (day: number) => void;
  onClose: () => void;
  invite?: InvitationInfo | null;
  peek?: boolean;
  prefill?: EventPrefill | null;
  accounts: readonly DayPanelAccount[];
  defaultAccountId?: number | null;
}

const hourHeight = 44;
const firstHour = 0;
const lastHour = 24;
const scrollToHour = 8;

function shiftDay(day: number, by: number): number {
  const d = new Date(day);
  d.setDate(d.getDate() + by);
  return dayStart(d.getTime());
}

// Where the invitation sits on the day's grid, or null when it is on another day.
function invitationBlock(invite: InvitationInfo, day: number): { top: number; height: number; allDay: boolean } | null {
  const start = eventTime(invite.start, invite.allDay);
  const end = eventTime(invite.end, invite.allDay);
  if (!Number.isFinite(start)) return null;
  if (invite.allDay) return dayStart(start) <= day && day < Math.max(end, start + 1) ? { top: 0, height: 0, allDay: true } : null;
  if (dayStart(start) !== day) return null;
  const hours = (start - day) / 3_600_000;
  const length = Math.max(0.5, (Math.max(end, start) - start) / 3_600_000);
  return { top: (hours - firstHour) * hourHeight, height: length * hourHeight, allDay: false };
}

export function DayPanel({ day, onDay, onClose, invite, peek = false }: DayPanelProps) {
  const today = useToday();
  const scroller = useRef<HTMLDivElement>(null);
  useEffect(() => {
    scroller.current?.scrollTo({ top: (scrollToHour - firstHour) * hourHeight });
  }, []);
  const block = invite ? invitationBlock(invite, day) : null;
  const hours = Array.from({ length: lastHour - firstHour }, (_, i) => firstHour + i);
  const nowLine = day === today ? (Date.now() - day) / 3_600_000 : null;

  return (
    <div className="day-panel flex h-full min-h-0 flex-col">
      <div className="flex h-[58px] shrink-0 items-center gap-1 pr-2 pl-4">
        <div className="min-w-0 flex-1">
          <h2 className="truncate text-sm font-semibold text-ink">{day === today ? "Today" : formatLongDay(day)}</h2>
          {day === today && <p className="truncate text-xs text-muted">{formatLongDay(day)}</p>}
        </div>
        <IconButton label="Previous day" onClick={() => onDay(shiftDay(day, -1))}>
          <ChevronLeft size={16} aria-hidden />
        </IconButton>
        {day !== today && (
          <button type="button" className="h-7 rounded-md px-2 text-xs text-muted hover:bg-hover hover:text-ink" onClick={() => onDay(today)}>
            Today
          </button>
        )}
        <IconButton label="Next day" onClick={() => onDay(shiftDay(day, 1))}>
          <ChevronRight size={16} aria-hidden />
        </IconButton>
        <IconButton label="Hide my day" onClick={onClose}>
          <X size={16} aria-hidden />
        </IconButton>
      </div>
      {invite && block?.allDay && (
        <div className="mx-3 mb-2 truncate rounded-md bg-[color-mix(in_oklab,var(--accent)_16%,transparent)] px-2 py-1 text-xs font-medium text-ink">
          {invite.title}
        </div>
      )}
      <div ref={scroller} className="relative min-h-0 flex-1 overflow-y-auto border-t border-line">
        <div className="relative" style={{ height: hours.length * hourHeight }}>
          {hours.map((hour) => (
            <div key={hour} className="absolute inset-x-0 flex" style={{ top: (hour - firstHour) * hourHeight }}>
              <span className="w-14 shrink-0 -translate-y-1/2 pr-2 text-right text-micro text-muted tabular-nums">
                {hour === firstHour ? "" : formatHourLabel(hour)}
              </span>
              <span className="mt-0 h-px flex-1 bg-line" />
            </div>
          ))}
          {nowLine !== null && nowLine >= firstHour && nowLine < lastHour && (
            <div className="absolute right-0 left-14 h-px bg-danger" style={{ top: (nowLine - firstHour) * hourHeight }} aria-hidden />
          )}
          {invite && block && !block.allDay && (
            <div
              className={`absolute right-3 left-16 overflow-hidden rounded-md border-l-2 border-accent px-2 py-1 text-xs ${
                peek ? "bg-[color-mix(in_oklab,var(--accent)_10%,transparent)]" : "bg-[color-mix(in_oklab,var(--accent)_18%,transparent)]"
              }`}
              style={{ top: block.top + 1, height: Math.max(block.height - 2, 22) }}
            >
              <p className="truncate font-medium text-ink">{invite.title}</p>
              <p className="truncate text-muted">
                {formatClock(eventTime(invite.start, false))} – {formatClock(eventTime(invite.end, false))}
              </p>
              {invite.location && block.height >= 60 && (
                <p className="flex items-center gap-1 truncate text-muted">
                  <MapPin size={11} aria-hidden className="shrink-0" />
                  <span className="truncate">{invite.location}</span>
                </p>
              )}
            </div>
          )}
        </div>
      </div>
    </div>
  );
}

export default DayPanel;
