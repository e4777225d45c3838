// Invitation notices: new invitations found by a periodic scan of the
// calendars, remembered in the page's storage so each is shown once. A new
// invitation waits 90 s, giving its e-mail time to arrive: the user sees an
// invitation in the inbox there, so it gets no notice.
import { knownInvitesStore, inviteNoticesStore, type KnownInvites } from "../core/preferences";
import { formatClock, formatDayMonthForMail } from "../core/dates";
import type { CalendarAccountState } from "./calendarSidecar";
import type { CalendarEvent } from "./events";
import { eventTime } from "./eventTime";

export interface InvitationScan {
  events: CalendarEvent[];
  accounts: CalendarAccountState[];
  to: number;
  mailed: string[];
}

export const inviteWaitMs = 90_000;

export function readKnownInvites(): KnownInvites {
  return knownInvitesStore.get();
}

export function writeKnownInvites(known: KnownInvites): void {
  knownInvitesStore.set(known);
}

export interface InviteUpdate {
  known: KnownInvites;
  tell: CalendarEvent[];
  show: CalendarEvent[];
}

export function updateKnownInvites(
  known: KnownInvites,
  scan: InvitationScan,
  now: number,
  muted: ReadonlySet<number>,
): InviteUpdate {
  const upTo = { ...known.upTo };
  const invites: KnownInvites["invites"] = {};
  for (const [uid, entry] of Object.entries(known.invites)) if (entry.end > now) invites[uid] = { ...entry };

  const found = new Map<string, CalendarEvent>();
  for (const event of scan.events) {
    if (event.response !== "needs-action" || event.organizedByMe || event.accountId < 0) continue;
    if (eventTime(event.end, event.allDay) <= now || found.has(event.uid)) continue;
    found.set(event.uid, event);
  }

  const mailed = new Set(scan.mailed);
  const tell: CalendarEvent[] = [];
  const show: CalendarEvent[] = [];
  for (const [uid, event] of found) {
    const end = eventTime(event.end, event.allDay);
    const entry = invites[uid];
    let state: KnownInvites["invites"][string]["state"];
    if (entry) {
      state = entry.state;
      if (state === "waiting" && now - entry.seen >= inviteWaitMs) {
        state = mailed.has(uid) ? "done" : "show";
        if (state === "show") tell.push(event);
      }
    } else {
      const scannedTo = known.upTo[String(event.accountId)];
      const inScannedRange = scannedTo !== undefined && eventTime(event.start, event.allDay) < scannedTo;
      state = inScannedRange && !muted.has(event.accountId) ? "waiting" : "done";
    }
    invites[uid] = { state, seen: entry?.seen ?? now, end };
    if (state === "show") show.push(event);
  }

  for (const account of scan.accounts) {
    if (account.state === "ready" && !account.error) upTo[String(account.accountId)] = scan.to;
  }
  return { known: { upTo, invites }, tell, show };
}

export function dismissInvite(uid: string): void {
  const known = readKnownInvites();
  const entry = known.invites[uid];
  if (!entry) return;
  writeKnownInvites({ ...known, invites: { ...known.invites, [uid]: { ...entry, state: "done" } } });
}

const weekday = new Intl.DateTimeFormat("en-GB", { weekday: "short" });

export function noticeTimeText(time: number): string {
  return `${weekday.format(time)} ${formatDayMonthForMail(time)} at ${formatClock(time)}`;
}

export function organizerName(event: CalendarEvent): string {
  if (!event.organizer) return "";
  const person = event.people.find((p) => p.email === event.organizer);
  return person?.name || event.organizer;
}

export function inviteLine(event: CalendarEvent): string {
  const start = eventTime(event.start, event.allDay);
  const when = event.allDay ? formatDayMonthForMail(start) : noticeTimeText(start);
  const organizer = organizerName(event);
  return organizer ? `${when} · ${organizer}` : when;
}

// The desktop notification of newly shown invitations.
export function inviteNotificationText(tell: readonly CalendarEvent[]): { title: string; body: string } {
  const first = tell[0]!;
  const more = tell.length - 1;
  return {
    title: `Invitation: ${first.title || "No title"}`,
    body: inviteLine(first) + (more > 0 ? `, and ${more} more` : ""),
  };
}

export const setInviteNotices = (on: boolean) => inviteNoticesStore.set(on);
export const useInviteNotices = () => inviteNoticesStore.use();
