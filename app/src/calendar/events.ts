// The calendar event as the sidecar delivers it, the key every change to an
// event carries, and the selection and merging of the events the views show.
import { eventTime } from "./eventTime";

export type EventResponse = "accepted" | "tentative" | "declined" | "needs-action";

export interface EventPerson {
  name: string;
  email: string;
  response: string;
}

export interface CalendarEvent {
  // Negative for a subscribed calendar.
  accountId: number;
  id: string;
  calendarId: string;
  // The server's reference, carried back unchanged.
  href?: string;
  uid: string;
  calendar: string;
  title: string;
  // Timed: ISO date-times; all-day: YYYY-MM-DD, `end` the day after the last.
  start: string;
  end: string;
  allDay: boolean;
  response?: string | null;
  busy: boolean;
  reminders: number[];
  meetingUrl: string | null;
  location: string;
  notes: string;
  people: EventPerson[];
  organizer: string;
  organizedByMe: boolean;
  recurring: boolean;
}

export interface EventKey {
  accountId: number;
  id: string;
  calendarId: string;
  href?: string;
}

export function eventKey(event: CalendarEvent): EventKey {
  return { accountId: event.accountId, id: event.id, calendarId: event.calendarId, href: event.href };
}

// How the views tell events apart: the account and the id.
export function eventKeyText(event: Pick<CalendarEvent, "accountId" | "id">): string {
  return `${event.accountId}:${event.id}`;
}

// The events that touch [from, to): a zero-length event at the range's start
// belongs to it, one that ends there does not. The input order stays.
export function eventsInRange<T extends Pick<CalendarEvent, "start" | "end" | "allDay">>(
  events: readonly T[],
  from: number,
  to: number,
): T[] {
  return events.filter((event) => {
    const start = eventTime(event.start, event.allDay);
    const end = eventTime(event.end, event.allDay);
    return start < to && (end > from || (end === start && start >= from));
  });
}

function hasResponse(event: Pick<CalendarEvent, "response">): boolean {
  return event.response !== null && event.response !== undefined && event.response !== "";
}

// One event per meeting seen through several calendars or accounts: the first
// keeps its place, and a later copy with an answer replaces one without.
export function dedupeEvents<T extends Pick<CalendarEvent, "title" | "start" | "end" | "allDay" | "response">>(
  events: readonly T[],
): T[] {
  const out: T[] = [];
  const at = new Map<string, number>();
  for (const event of events) {
    const key = `${event.title.trim().toLowerCase()}|${event.start}|${event.end}|${event.allDay}`;
    const index = at.get(key);
    if (index === undefined) {
      at.set(key, out.length);
      out.push(event);
    } else if (!hasResponse(out[index]!) && hasResponse(event)) {
      out[index] = event;
    }
  }
  return out;
}
