// Today's agenda for the tray menu: the current or next event with its
// meeting link, the rest of today, and a short title beside the tray icon.
import { menuBarAgendaPreference, menuBarNamePreference, menuBarTimePreference } from "../core/preferences";
import { formatClock } from "../core/dates";
import { inDesktopShell, invokeShell } from "../core/shell";
import { dedupeEvents, type CalendarEvent } from "./events";
import { eventTime } from "./eventTime";
import { meetingProvider } from "./meetingLinks";

export type AgendaItem =
  | { kind: "note"; label: string }
  | { kind: "event"; label: string; start: number }
  | { kind: "join"; label: string; url: string }
  | { kind: "copy"; label: string; url: string }
  | { kind: "separator" };

export interface Agenda {
  title: string | null;
  items: AgendaItem[];
}

export interface TrayAgendaPush extends Agenda {
  on: boolean;
}

export const offAgenda: TrayAgendaPush = { on: false, title: null, items: [] };

const minuteMs = 60_000;
// An event this close counts as current even while another one runs.
const soonMs = 15 * minuteMs;
const titleNameMax = 24;
const laterMax = 6;

export function agendaTitleName(title: string): string {
  const name = title.trim() || "Busy";
  if (name.length <= titleNameMax) return name;
  return name.slice(0, titleNameMax - 1).trimEnd() + "…";
}

export function agendaWhenText(start: number, now: number): string {
  const m = Math.ceil((start - now) / minuteMs);
  if (m <= 0) return "now";
  if (m < 60) return `in ${m}m`;
  return `at ${formatClock(start)}`;
}

const eventLabel = (start: number, title: string) => `${formatClock(start)}  ${title.trim() || "Busy"}`;

export function buildAgenda(
  events: readonly CalendarEvent[],
  now: number,
  parts: { name: boolean; time: boolean } = { name: true, time: true },
): Agenda {
  const midnight = new Date(now);
  midnight.setHours(24, 0, 0, 0);
  const endOfDay = midnight.getTime();
  const today = dedupeEvents(events)
    .filter((e) => !e.allDay && e.response !== "declined" && e.accountId >= 0)
    .map((event) => ({ event, start: eventTime(event.start, false), end: eventTime(event.end, false) }))
    .filter((e) => e.end > now && e.start < endOfDay)
    .sort((a, b) => a.start - b.start);
  const running = today.filter((e) => e.start <= now);
  const next = today.find((e) => e.start > now);
  const current =
    next && (next.start - now <= soonMs || running.length === 0) ? next : running[running.length - 1];
  if (!current) return { title: null, items: [{ kind: "note", label: "No more events today" }] };

  const items: AgendaItem[] = [];
  if (current.start <= now) {
    items.push({ kind: "note", label: `Now · ends in ${Math.max(1, Math.ceil((current.end - now) / minuteMs))} min` });
  } else if (current.start - now < 60 * minuteMs) {
    items.push({ kind: "note", label: `In ${Math.ceil((current.start - now) / minuteMs)} min` });
  } else {
    items.push({ kind: "note", label: `At ${formatClock(current.start)}` });
  }
  items.push({ kind: "event", label: eventLabel(current.start, current.event.title), start: current.start });
  const url = current.event.meetingUrl;
  if (url) {
    items.push({ kind: "join", label: `Join ${meetingProvider(url)}`, url });
    items.push({ kind: "copy", label: "Copy meeting link", url });
  }
  const later = today.filter((e) => e !== current).slice(0, laterMax);
  if (later.length > 0) {
    items.push({ kind: "separator" }, { kind: "note", label: "Later today" });
    for (const e of later) items.push({ kind: "event", label: eventLabel(e.start, e.event.title), start: e.start });
  }

  const when = agendaWhenText(current.start, now);
  const name = agendaTitleName(current.event.title);
  const title =
    parts.name && parts.time
      ? `${name} · ${when}`
      : parts.name
        ? name
        : parts.time
          ? when.charAt(0).toUpperCase() + when.slice(1)
          : null;
  return { title, items };
}

// Sends the agenda to the tray; a failure, or running outside the shell, changes nothing.
export function pushTrayAgenda(agenda: TrayAgendaPush): void {
  if (!inDesktopShell()) return;
  invokeShell("set_tray_agenda", { on: agenda.on, title: agenda.title, items: agenda.items }).catch(() => {});
}

export const setMenuBarAgenda = (on: boolean) => menuBarAgendaPreference.set(on);
export const useMenuBarAgenda = () => menuBarAgendaPreference.use();
export const setMenuBarName = (on: boolean) => menuBarNamePreference.set(on);
export const useMenuBarName = () => menuBarNamePreference.use();
export const setMenuBarTime = (on: boolean) => menuBarTimePreference.set(on);
export const useMenuBarTime = () => menuBarTimePreference.use();
