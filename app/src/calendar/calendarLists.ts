// The user's calendars as the side bar lists them: those with events in the
// loaded days and the hidden ones, by account, and what each may offer.
import { sidecar } from "../core/sidecar";
import { calendarKey, calendarKeyParts } from "./calendarColours";

export interface CalendarListEntry {
  accountId: number;
  calendarId: string;
  name: string;
  kind: "own" | "shared";
  needsPermission: boolean;
  needsDeletePermission: boolean;
}

export function loadCalendarLists(): Promise<CalendarListEntry[]> {
  return sidecar.call<{ calendars: CalendarListEntry[] }>("calendar.lists").then((r) => r.calendars);
}

export function removeCalendarFromList(entry: CalendarListEntry): Promise<unknown> {
  return sidecar.call("calendar.removeFromList", { accountId: entry.accountId, calendarId: entry.calendarId });
}

export function deleteCalendar(entry: CalendarListEntry): Promise<unknown> {
  return sidecar.call("calendar.deleteCalendar", { accountId: entry.accountId, calendarId: entry.calendarId });
}

export interface ListedCalendar {
  key: string;
  accountId: number;
  name: string;
}

export interface CalendarGroup {
  label: string;
  calendars: ListedCalendar[];
}

// Groups in the order of the accounts, then "Subscribed" (negative ids);
// calendars of other accounts and empty groups are left out.
export function calendarGroups(
  eventCalendars: readonly { accountId: number; calendar: string }[],
  hidden: readonly string[],
  accounts: readonly { id: number; label: string }[],
): CalendarGroup[] {
  const byKey = new Map<string, ListedCalendar>();
  // Thousands of events name a handful of calendars.
  for (const e of eventCalendars) {
    const key = calendarKey(e.accountId, e.calendar);
    if (!byKey.has(key)) byKey.set(key, { key, accountId: e.accountId, name: e.calendar });
  }
  for (const key of hidden) if (!byKey.has(key)) byKey.set(key, { key, ...calendarKeyParts(key) });
  const collator = new Intl.Collator();
  const all = [...byKey.values()].sort((a, b) => a.accountId - b.accountId || collator.compare(a.name, b.name));
  const groups: CalendarGroup[] = accounts.map((a) => ({ label: a.label, calendars: all.filter((c) => c.accountId === a.id) }));
  groups.push({ label: "Subscribed", calendars: all.filter((c) => c.accountId < 0) });
  return groups.filter((g) => g.calendars.length > 0);
}

function providerName(provider: string | undefined, icloud: boolean): string {
  if (provider === "outlook") return "Outlook";
  if (icloud && provider === "icloud") return "iCloud";
  return "Google Calendar";
}

export function removeQuestion(name: string, entry: CalendarListEntry, provider: string | undefined) {
  return {
    title: `Remove ${name}?`,
    description:
      `Quillpost takes it off your calendar list in ${providerName(provider, true)} as well. Nothing is deleted, and you can add it back there.` +
      (entry.needsPermission ? " Google first asks, once, for permission to change your calendar list." : ""),
    confirmLabel: "Remove",
  };
}

export function deleteQuestion(name: string, entry: CalendarListEntry, provider: string | undefined) {
  return {
    title: `Delete ${name}?`,
    description:
      `Quillpost deletes the calendar and every event in it from ${providerName(provider, true)}, for you and anyone you share it with. This can't be undone.` +
      (entry.needsDeletePermission ? " Google first asks, once, for permission to manage your calendars." : ""),
    confirmLabel: "Delete",
    danger: true,
  };
}
