// The calendar preferences: the hook, one setter per change, and the account
// a new event starts in. The values live in the core's one calendar store.
import { calendarPrefsStore, type CalendarPrefs } from "../core/preferences";

export type { CalendarPrefs };

export function useCalendarPrefs(): CalendarPrefs {
  return calendarPrefsStore.use();
}

function update(change: Partial<CalendarPrefs>): void {
  calendarPrefsStore.set({ ...calendarPrefsStore.get(), ...change });
}

export function setCalendarVisible(key: string, visible: boolean): void {
  const hidden = calendarPrefsStore.get().hidden.filter((k) => k !== key);
  update({ hidden: visible ? hidden : [...hidden, key] });
}

export function setCalendarColour(key: string, colour: string): void {
  update({ colours: { ...calendarPrefsStore.get().colours, [key]: colour } });
}

export function setHideWeekends(on: boolean): void {
  update({ hideWeekends: on });
}

export function setWeekNumbers(on: boolean): void {
  update({ weekNumbers: on });
}

export function setSecondZone(zone: string | null): void {
  update({ secondZone: zone });
}

export function setDockDetails(on: boolean): void {
  update({ dockDetails: on });
}

// Remembers the account of the last event created; unchanged, nothing is written.
export function setLastAccount(accountId: number): void {
  if (calendarPrefsStore.get().lastAccount === accountId) return;
  update({ lastAccount: accountId });
}

// The account a new event starts in: the preferred, the given or the last
// used one, the first of them that is among the ready accounts; else the
// first ready account.
export function defaultCalendarAccount(
  accountIds: readonly number[],
  preferred?: number | null,
  given?: number | null,
): number | undefined {
  const last = calendarPrefsStore.get().lastAccount;
  for (const candidate of [preferred, given, last]) {
    if (candidate !== null && candidate !== undefined && accountIds.includes(candidate)) return candidate;
  }
  return accountIds[0];
}
