// The calendar's requests to the sidecar, with their params and answers.
import { sidecar } from "../core/sidecar";
import { dateText } from "./drafts";
import type { CalendarEvent, EventKey } from "./events";
import type { InviteAnswer } from "./invitation";

export type CalendarAccountStateName = "ready" | "needs-access" | "unsupported";

export interface CalendarAccountState {
  accountId: number;
  provider: "gmail" | "icloud" | "outlook" | "imap";
  state: CalendarAccountStateName;
  // The last failure for this account.
  error?: string;
  // Events in the range.
  events?: number;
}

export interface CalendarEventsResult {
  events: CalendarEvent[];
  accounts: CalendarAccountState[];
}

export interface CalendarRange {
  // The local midnight that begins the first day, as an ISO UTC text with
  // milliseconds and "Z"; absent for "the next `days` days".
  from?: string;
  days: number;
}

// The one writer of `from` for every caller: local midnight of the day of
// `day` (ms) in UTC, so 3 March one hour east of UTC goes as 23:00 on 2 March.
export function calendarRange(day: number, days: number): CalendarRange {
  const midnight = new Date(day);
  midnight.setHours(0, 0, 0, 0);
  return { from: midnight.toISOString(), days };
}

// The live events of the range.
export function loadCalendarEvents(range: CalendarRange): Promise<CalendarEventsResult> {
  return sidecar.call<CalendarEventsResult>("calendar.events", { ...range });
}

// What the sidecar already holds of the range, to draw before the live answer.
export function loadCachedEvents(range: CalendarRange): Promise<CalendarEventsResult> {
  return sidecar.call<CalendarEventsResult>("calendar.cached", { ...range });
}

// At least one account's calendars were read.
export function anyCalendarReady(result: Pick<CalendarEventsResult, "accounts">): boolean {
  return result.accounts.some((a) => a.state === "ready");
}

export interface InviteResponse {
  threadId: string;
  messageId: string;
  response: InviteAnswer;
  note?: string;
}

export function respondToInvite(params: InviteResponse): Promise<unknown> {
  return sidecar.call("invite.respond", params);
}

export interface ContactSuggestion {
  email: string;
  name: string;
}

// People of the mail whose name or address holds the text (2 characters or more).
export function suggestContacts(q: string): Promise<ContactSuggestion[]> {
  return sidecar.call<ContactSuggestion[]>("contacts.suggest", { q });
}

// The time of a new or changed event as the sidecar takes it: dates for an
// all-day event (the end the day after the last), else UTC instants, with the
// page's zone.
export interface EventTimeParams {
  start: string;
  end: string;
  allDay?: true;
  timeZone: string;
}

// The page's IANA zone as the runtime resolves it.
export function pageTimeZone(): string {
  return Intl.DateTimeFormat().resolvedOptions().timeZone;
}

// `end` of an all-day event is the local midnight after its last day.
export function eventTimeParams(start: number, end: number, allDay: boolean): EventTimeParams {
  if (allDay) return { start: dateText(start), end: dateText(end), allDay: true, timeZone: pageTimeZone() };
  return { start: new Date(start).toISOString(), end: new Date(end).toISOString(), timeZone: pageTimeZone() };
}

export interface CreateEventParams extends EventTimeParams {
  accountId: number;
  title: string;
  people: string[];
  // Absent: the calendar's usual reminder; empty: none.
  reminders?: number[];
  location?: string;
  notes?: string;
  // Only false is sent: absent means busy.
  busy?: false;
  meet?: true;
  repeat?: string;
}

export function createEvent(params: CreateEventParams): Promise<unknown> {
  return sidecar.call("calendar.create", params);
}

export interface UpdateEventParams extends EventKey, EventTimeParams {
  title: string;
  people: string[];
  location?: string;
  notes?: string;
  busy?: boolean;
}

export function updateEvent(params: UpdateEventParams): Promise<unknown> {
  return sidecar.call("calendar.update", params);
}

export function respondToEvent(params: EventKey & { response: InviteAnswer; note?: string }): Promise<unknown> {
  return sidecar.call("calendar.respond", params);
}

export function setEventReminderList(params: EventKey & { reminders: number[] }): Promise<unknown> {
  return sidecar.call("calendar.remind", params);
}

export function deleteEvent(params: EventKey): Promise<unknown> {
  return sidecar.call("calendar.delete", params);
}
