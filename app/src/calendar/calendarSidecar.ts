// The calendar's requests to the sidecar, with their params and answers.
import { sidecar } from "../core/sidecar";
import type { CalendarEvent } from "./events";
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
