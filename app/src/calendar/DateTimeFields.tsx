// The date and time inputs of a draft with its all-day switch, the repeat
// choice, and the read-only time line of an event.
import { formatClock, formatLongDay } from "../core/dates";
import { addDays, draftInstant, draftTimes, type EventDraft } from "./drafts";
import { fieldLook, SelectField } from "./EventFields";
import { durationText } from "./freeTimes";
import { repeatOptions } from "./repeatRules";
import { dayStart } from "./today";

// Date and time inputs without the browser's picker icons.
const inputLook = `${fieldLook} [&::-webkit-calendar-picker-indicator]:hidden`;

// Whole calendar days from one date text to another.
function daysBetween(from: string, to: string): number {
  const utc = (date: string) => {
    const [y = 0, m = 1, d = 1] = date.split("-").map(Number);
    return Date.UTC(y, m - 1, d);
  };
  return Math.round((utc(to) - utc(from)) / 86_400_000);
}

// Local midnight of the day before the day of `end`: the last day of a range that ends there.
function lastDayBefore(end: number): number {
  const d = new Date(dayStart(end));
  d.setDate(d.getDate() - 1);
  return d.getTime();
}

function withoutEndDate(draft: EventDraft): EventDraft {
  const next = { ...draft };
  delete next.endDate;
  return next;
}

export interface DraftFieldProps {
  draft: EventDraft;
  onChange: (draft: EventDraft) => void;
}

export function DateTimeFields({ draft, onChange }: DraftFieldProps) {
  const times = draftTimes(draft);
  const setDate = (date: string) => {
    if (!date) return;
    // A timed event over several days keeps its span when its day moves.
    const endDate = !draft.allDay && draft.endDate && draft.endDate > draft.date ? addDays(draft.endDate, daysBetween(draft.date, date)) : draft.endDate;
    onChange(endDate === undefined ? { ...withoutEndDate(draft), date } : { ...draft, date, endDate });
  };
  const setEndDate = (endDate: string) => {
    if (!endDate) return;
    onChange({ ...draft, endDate });
  };
  const setAllDay = (allDay: boolean) => {
    if (allDay) onChange({ ...draft, allDay: true, endDate: draft.endDate ?? draft.date });
    // A timed event starts again from its own day and times.
    else onChange({ ...withoutEndDate(draft), allDay: false });
  };

  let rows;
  if (draft.allDay) {
    const days = Math.round((times.end - times.start) / 86_400_000);
    rows = (
      <div className="flex flex-wrap items-center gap-1">
        <input type="date" aria-label="First day" value={draft.date} onChange={(e) => setDate(e.target.value)} className={inputLook} />
        <span className="text-muted">→</span>
        <input
          type="date"
          aria-label="Last day"
          value={draft.endDate !== undefined && draft.endDate >= draft.date ? draft.endDate : draft.date}
          min={draft.date}
          onChange={(e) => setEndDate(e.target.value)}
          className={inputLook}
        />
        {days > 1 && <span className="text-[13px] text-muted">· {days} days</span>}
      </div>
    );
  } else {
    const minutes = Math.round((times.end - times.start) / 60_000);
    const multiDay = draft.endDate !== undefined && draft.endDate > draft.date;
    rows = (
      <>
        <div className="flex flex-wrap items-center gap-1">
          <input type="time" aria-label="Starts" value={draft.start} onChange={(e) => e.target.value && onChange({ ...draft, start: e.target.value })} className={inputLook} />
          <span className="text-muted">→</span>
          <input type="time" aria-label="Ends" value={draft.end} onChange={(e) => e.target.value && onChange({ ...draft, end: e.target.value })} className={inputLook} />
          {minutes > 0 && <span className="text-[13px] text-muted">· {durationText(minutes)}</span>}
        </div>
        <div className="flex flex-wrap items-center gap-1">
          <input type="date" aria-label="Day" value={draft.date} onChange={(e) => setDate(e.target.value)} className={`${inputLook} text-xs text-muted`} />
          {multiDay && (
            <>
              <span className="text-xs text-muted">→</span>
              <input
                type="date"
                aria-label="End day"
                value={draft.endDate}
                min={draft.date}
                onChange={(e) => e.target.value && onChange(e.target.value > draft.date ? { ...draft, endDate: e.target.value } : withoutEndDate(draft))}
                className={`${inputLook} text-xs text-muted`}
              />
            </>
          )}
        </div>
      </>
    );
  }
  return (
    <div className="flex flex-col gap-1">
      {rows}
      <label className="flex w-fit items-center gap-2 px-2 py-1 text-[13px] text-ink">
        <input type="checkbox" checked={draft.allDay === true} onChange={(e) => setAllDay(e.target.checked)} />
        All day
      </label>
    </div>
  );
}

export function RepeatSelect({ draft, onChange }: DraftFieldProps) {
  const options = repeatOptions(draftInstant(draft.date, "12:00"));
  const value = options.some((o) => o.rule === draft.repeat) ? draft.repeat! : "";
  return (
    <SelectField
      aria-label="Repeat"
      value={value}
      onChange={(e) => {
        const next = { ...draft };
        if (e.target.value) next.repeat = e.target.value;
        else delete next.repeat;
        onChange(next);
      }}
    >
      <option value="">Does not repeat</option>
      {options.map((o) => (
        <option key={o.rule} value={o.rule}>
          {o.label}
        </option>
      ))}
    </SelectField>
  );
}

// The time of an event as text: a day range, or the times with their length and day.
export function EventTimeSummary({ start, end, allDay }: { start: number; end: number; allDay: boolean }) {
  if (allDay) {
    const last = lastDayBefore(end);
    return (
      <p className="text-[13px] text-ink">
        {formatLongDay(start)}
        {last > dayStart(start) ? ` to ${formatLongDay(last)}` : " · all day"}
      </p>
    );
  }
  return (
    <div>
      <p className="text-[13px] text-ink">
        {formatClock(start)} → {formatClock(end)}
        <span className="text-muted"> · {durationText(Math.round((end - start) / 60_000))}</span>
      </p>
      <p className="text-xs text-muted">{formatLongDay(start)}</p>
    </div>
  );
}
