// A due reminder as a card, and as the JSON the reminder window's address
// carries; which reminders are due; the stores of fired and closed ones.
import { closedRemindersRecord, eventRemindersStore, firedRemindersRecord } from "../core/preferences";
import { inDesktopShell, invokeShell } from "../core/shell";
import { calendarColour, calendarKey } from "./calendarColours";
import type { CalendarEvent } from "./events";
import { eventTime } from "./eventTime";

export interface ReminderCard {
  key: string;
  title: string;
  start: number;
  end: number;
  url?: string | null;
  colour: string;
  place: string;
}

// The card in the `reminder` parameter of an address's query, or null when it
// is absent, not JSON, or lacks its key, title, start or end. Never fails.
export function reminderCardFromUrl(query: string): ReminderCard | null {
  let value: unknown;
  try {
    const text = new URLSearchParams(query).get("reminder");
    if (text === null) return null;
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== "object" || value === null) return null;
  const v = value as Record<string, unknown>;
  if (typeof v.key !== "string" || typeof v.title !== "string") return null;
  if (typeof v.start !== "number" || typeof v.end !== "number") return null;
  return {
    key: v.key,
    title: v.title,
    start: v.start,
    end: v.end,
    url: typeof v.url === "string" ? v.url : null,
    colour: typeof v.colour === "string" ? v.colour : "var(--color-accent)",
    place: typeof v.place === "string" ? v.place : "",
  };
}

// One reminder of one occurrence that is due now.
export interface DueReminder {
  key: string;
  event: CalendarEvent;
  startMs: number;
  endMs: number;
}

export function reminderCardOf(due: DueReminder): ReminderCard {
  const { event } = due;
  const card: ReminderCard = {
    key: due.key,
    title: event.title || "Busy",
    start: due.startMs,
    end: due.endMs,
    colour: calendarColour(calendarKey(event.accountId, event.calendar)),
    place: event.location,
  };
  if (event.meetingUrl != null) card.url = event.meetingUrl;
  return card;
}

// The card as the reminder window's address carries it; empty fields stay out.
export function reminderQuery(card: ReminderCard): string {
  const json: Record<string, unknown> = { key: card.key, title: card.title, start: card.start, end: card.end };
  if (card.url != null) json.url = card.url;
  if (card.colour) json.colour = card.colour;
  if (card.place) json.place = card.place;
  return encodeURIComponent(JSON.stringify(json));
}

export function reminderWindowHeight(_card: ReminderCard): number {
  return 58;
}

// True when the shell opened the reminder window.
export async function showReminderWindow(card: ReminderCard): Promise<boolean> {
  if (!inDesktopShell()) return false;
  try {
    await invokeShell("show_reminder", { query: reminderQuery(card), height: reminderWindowHeight(card) });
    return true;
  } catch {
    return false;
  }
}

export function closeReminderWindow(): void {
  if (inDesktopShell()) invokeShell("close_reminder").catch(() => {});
}

const minuteMs = 60_000;
// How long after the start an outside alert may still be raised, and how long
// a card stays; both end early with the event.
const lateAlertMs = 5 * minuteMs;
const cardSpanMs = 10 * minuteMs;

export type DueMode = "late" | "card";

export function dueReminders(
  events: readonly CalendarEvent[],
  now: number,
  excluded: ReadonlySet<string> = new Set(),
  mode: DueMode = "late",
): DueReminder[] {
  const due: DueReminder[] = [];
  for (const event of events) {
    if (event.allDay || event.response === "declined" || event.reminders.length === 0) continue;
    const startMs = eventTime(event.start, false);
    const endMs = eventTime(event.end, false);
    const closes = Math.min(endMs, startMs + (mode === "card" ? cardSpanMs : lateAlertMs));
    if (now >= closes) continue;
    const reached = event.reminders.filter((m) => now >= startMs - m * minuteMs);
    if (reached.length === 0) continue;
    const lead = Math.min(...reached);
    const key = [event.accountId, event.id, startMs, lead].join(":");
    if (excluded.has(key)) continue;
    due.push({ key, event, startMs, endMs });
  }
  return due.sort((a, b) => a.startMs - b.startMs);
}

export function reminderCountdownText(start: number, now: number): string {
  const m = Math.round((start - now) / minuteMs);
  if (m === 0) return "Now";
  if (m < 0) return `Started ${-m} min ago`;
  if (m < 60) return `In ${m} min`;
  const h = Math.floor(m / 60);
  const r = m % 60;
  return `In ${h} h${r ? ` ${r} min` : ""}`;
}

export const firedReminderKeys = (now: number) => firedRemindersRecord.recent(now);
export const closedReminderKeys = (now: number) => closedRemindersRecord.recent(now);
export const markRemindersFired = (keys: Iterable<string>, now: number) => firedRemindersRecord.remember(keys, now);
export const markReminderClosed = (key: string, now: number) => closedRemindersRecord.remember([key], now);

export const setEventReminders = (on: boolean) => eventRemindersStore.set(on);
export const useEventReminders = () => eventRemindersStore.use();
