// The event as the user is typing it (`EventDraft`): the day as a date text
// and the times as clock texts, the way date and time inputs give them, with
// the conversions between drafts and instants.
import type { CalendarEvent } from "./events";
import { eventTime } from "./eventTime";
import { isGoogleMeetLink } from "./meetingLinks";

export interface EventDraft {
  title: string;
  // YYYY-MM-DD: the day of a timed event, the first day of an all-day one.
  date: string;
  // HH:MM on the 24-hour clock; kept, and not read, while `allDay` is true.
  start: string;
  end: string;
  allDay?: boolean;
  // The last day: of an all-day event (inclusive), or the day a timed event
  // ends on when that is after `date`. Absent or before `date`: `date`.
  endDate?: string;
  people: string[];
  accountId: number;
  location?: string;
  notes?: string;
  // Absent reads as busy.
  busy?: boolean;
  // New events only: make a Google Meet link.
  meet?: boolean;
  // New events only: a video call link pasted by the user.
  callUrl?: string;
  repeat?: string;
  // Absent: the calendar's usual reminder; empty: none.
  reminders?: number[];
}

// The length of a new event started without an end.
export const defaultEventMinutes = 30;

const hourMs = 3_600_000;

function two(n: number): string {
  return String(n).padStart(2, "0");
}

export function dateText(ms: number): string {
  const d = new Date(ms);
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
}

export function clockText(ms: number): string {
  const d = new Date(ms);
  return `${two(d.getHours())}:${two(d.getMinutes())}`;
}

// The local instant of a date and a clock text; missing parts count as
// month 1, day 1, hour 0 and minute 0.
export function draftInstant(date: string, clock: string): number {
  const [y = 0, m = 1, d = 1] = date.split("-").map(Number);
  const [h = 0, min = 0] = clock.split(":").map(Number);
  return new Date(y, m - 1, d, h, min).getTime();
}

// The date `days` calendar days after a date (a day is a date, never 24 hours).
export function addDays(date: string, days: number): string {
  const [y = 0, m = 1, d = 1] = date.split("-").map(Number);
  return dateText(new Date(y, m - 1, d + days).getTime());
}

export function dayAfter(date: string): string {
  return addDays(date, 1);
}

// Whether a date text falls after another (both YYYY-MM-DD).
function after(a: string | undefined, b: string): a is string {
  return a !== undefined && a > b;
}

export function draftTimes(draft: EventDraft): { start: number; end: number } {
  if (draft.allDay) {
    const last = draft.endDate !== undefined && draft.endDate >= draft.date ? draft.endDate : draft.date;
    return { start: draftInstant(draft.date, "00:00"), end: draftInstant(dayAfter(last), "00:00") };
  }
  const start = draftInstant(draft.date, draft.start);
  if (after(draft.endDate, draft.date)) return { start, end: draftInstant(draft.endDate, draft.end) };
  // An end of 00:00 after a later start is the midnight that ends the day.
  if (draft.end === "00:00" && draft.start !== "00:00") return { start, end: draftInstant(dayAfter(draft.date), "00:00") };
  return { start, end: draftInstant(draft.date, draft.end) };
}

export type DraftTimeFields = Pick<EventDraft, "date" | "start" | "end" | "endDate">;

// The date and clock fields of a timed draft from a start and an end:
// `endDate` is set exactly when the end lies past what the day and the
// "00:00" rule give (so Mon 09:00 → Wed 17:00 and 23:00 → 01:00 keep their times).
export function timedDraftFields(start: number, end: number): DraftTimeFields {
  const fields: DraftTimeFields = { date: dateText(start), start: clockText(start), end: clockText(end) };
  const sameDay = draftTimes({ ...fields, title: "", people: [], accountId: 0 }).end;
  if (sameDay !== end && dateText(end) > fields.date) fields.endDate = dateText(end);
  return fields;
}

// The last day of an all-day event from its exclusive end.
function lastDayOf(endMs: number): string {
  return dateText(endMs - 12 * hourMs);
}

// The draft of the edit form of an existing event.
export function draftFromEvent(event: CalendarEvent): EventDraft {
  const start = eventTime(event.start, event.allDay);
  const end = eventTime(event.end, event.allDay);
  const times: DraftTimeFields = event.allDay
    ? { date: dateText(start), start: "09:00", end: "09:30", endDate: lastDayOf(end) }
    : timedDraftFields(start, end);
  const draft: EventDraft = {
    title: event.title,
    ...times,
    people: event.people.map((p) => p.email),
    accountId: event.accountId,
    location: event.location,
    notes: event.notes,
    busy: event.busy,
  };
  if (event.allDay) draft.allDay = true;
  return draft;
}

export type EventCopyFields = Pick<
  EventDraft,
  "title" | "people" | "accountId" | "location" | "notes" | "busy" | "reminders" | "meet"
>;

// What a copy of the event starts from (Duplicate, copying by drag); the
// hosts add the date and times. The meeting link itself is not copied.
export function eventCopyFields(event: CalendarEvent): EventCopyFields {
  const fields: EventCopyFields = {
    title: event.title,
    people: event.people.map((p) => p.email),
    accountId: event.accountId,
    busy: event.busy,
    meet: isGoogleMeetLink(event.meetingUrl),
  };
  if (event.location) fields.location = event.location;
  if (event.notes) fields.notes = event.notes;
  if (event.reminders.length > 0) fields.reminders = [...event.reminders];
  return fields;
}

