// The texts of the invitation card: the answers, the reply verbs, the time
// line, the place and organizer lines, and the clash line.
import { formatClock, formatLongDay } from "../core/dates";
import type { CalendarEvent } from "./events";
import { eventTime } from "./eventTime";
import type { InvitationInfo, InviteAnswer } from "./invitation";
import { displayHost } from "./meetingLinks";
import { dayStart } from "./today";

export const inviteAnswers: readonly { label: string; answer: InviteAnswer; shortcut: string }[] = [
  { label: "Accept", answer: "accepted", shortcut: "inviteAccept" },
  { label: "Maybe", answer: "tentative", shortcut: "inviteMaybe" },
  { label: "Decline", answer: "declined", shortcut: "inviteDecline" },
];

// The verb of a reply line ("Ann accepted: Planning").
export const replyVerbs: Readonly<Record<string, string>> = {
  accepted: "accepted",
  tentative: "might attend",
  declined: "declined",
};

type Timed = Pick<CalendarEvent, "start" | "end" | "allDay">;

// Local midnight of the last day of a range that ends (exclusively) at `end`.
export function lastDayOf(end: number): number {
  const d = new Date(dayStart(end));
  d.setDate(d.getDate() - 1);
  return d.getTime();
}

export function inviteTimeText(invite: Timed): string {
  const start = eventTime(invite.start, invite.allDay);
  const end = eventTime(invite.end, invite.allDay);
  if (Number.isNaN(start)) return "";
  if (invite.allDay) {
    const last = Number.isNaN(end) ? start : lastDayOf(end);
    return last > dayStart(start) ? `${formatLongDay(start)} to ${formatLongDay(last)}` : `${formatLongDay(start)}, all day`;
  }
  if (Number.isNaN(end)) return `${formatLongDay(start)}, ${formatClock(start)}`;
  if (dayStart(start) === dayStart(end)) return `${formatLongDay(start)}, ${formatClock(start)}–${formatClock(end)}`;
  return `${formatLongDay(start)} ${formatClock(start)} to ${formatLongDay(end)} ${formatClock(end)}`;
}

export function eventsOverlap(a: Timed, b: Timed): boolean {
  return (
    eventTime(a.start, a.allDay) < eventTime(b.end, b.allDay) && eventTime(b.start, b.allDay) < eventTime(a.end, a.allDay)
  );
}

// The days the invitation touches, from local midnight of its first day.
export function inviteDays(invite: Timed): { from: number; days: number } {
  const start = eventTime(invite.start, invite.allDay);
  const end = Math.max(start, eventTime(invite.end, invite.allDay) || start);
  const from = dayStart(start);
  const day = new Date(from);
  let days = 1;
  // Calendar-date steps up to the day the invitation ends on; a year at most.
  for (day.setDate(day.getDate() + 1); day.getTime() < end && days < 366; day.setDate(day.getDate() + 1)) days++;
  return { from, days };
}

function isLink(text: string): boolean {
  return /^https?:\/\//i.test(text);
}

// "Room 4 · meet.google.com": the place (a link's host) and the meeting's host.
export function invitePlaceText(invite: Pick<InvitationInfo, "location" | "meetingUrl">): string {
  const place = invite.location ? (isLink(invite.location) ? displayHost(invite.location) : invite.location) : "";
  const host = invite.meetingUrl ? displayHost(invite.meetingUrl) : "";
  return [place, host && host !== place ? host : ""].filter(Boolean).join(" · ");
}

// "From Ann, with 3 others"; "" without an organizer.
export function inviteOrganizerText(invite: Pick<InvitationInfo, "organizer" | "attendees">): string {
  const organizer = invite.organizer;
  if (!organizer) return "";
  const own = organizer.email.toLowerCase();
  const others = invite.attendees.filter((a) => a.email.toLowerCase() !== own).length;
  const withOthers = others > 0 ? `, with ${others} ${others === 1 ? "other" : "others"}` : "";
  return `From ${organizer.name || organizer.email}${withOthers}`;
}

// The loaded events the invitation clashes with: other busy, timed, not
// declined events of the user's accounts that overlap it.
export function clashingEvents(invite: InvitationInfo, events: readonly CalendarEvent[]): CalendarEvent[] {
  const start = eventTime(invite.start, invite.allDay);
  const end = eventTime(invite.end, invite.allDay);
  const own = (e: CalendarEvent) =>
    e.uid === invite.uid ||
    (e.title === invite.title && eventTime(e.start, e.allDay) === start && eventTime(e.end, e.allDay) === end);
  return events.filter(
    (e) => !own(e) && e.accountId >= 0 && e.busy && !e.allDay && e.response !== "declined" && eventsOverlap(e, invite),
  );
}

export function clashText(clashes: readonly CalendarEvent[]): string {
  if (clashes.length === 0) return "Nothing else in your calendar then.";
  const named = clashes
    .slice(0, 2)
    .map((e) => `${e.title || "an event"} (${formatClock(eventTime(e.start, false))}–${formatClock(eventTime(e.end, false))})`)
    .join(" and ");
  const more = clashes.length > 2 ? ` and ${clashes.length - 2} more` : "";
  return `Clashes with ${named}${more}.`;
}
