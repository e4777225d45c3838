// The day panel's decisions as functions of values: which events a day
// shows and where, where the grid opens, and the drafts that clicks, drags,
// the header button and prefills open.
import { calendarKey } from "./calendarColours";
import {
  dateText,
  defaultEventMinutes,
  draftInstant,
  draftTimes,
  timedDraftFields,
  type EventCopyFields,
  type EventDraft,
} from "./drafts";
import type { NewEventRequest } from "./eventCreation";
import { dedupeEvents, eventsInRange, eventKeyText, type CalendarEvent } from "./events";
import { eventTime } from "./eventTime";
import type { InvitationInfo } from "./invitation";
import { dayStart } from "./today";
import { gridOffset, hourHeight, layoutDayBlocks, nextMidnight, type GridItem, type TimeBlock } from "./timeGrid";
import type { CreationRange } from "./useCreationGesture";

const minuteMs = 60_000;
const halfHourMs = 30 * minuteMs;

export function shiftDay(day: number, by: number): number {
  const d = new Date(day);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() + by).getTime();
}

// The events of the three days around `day`, as last loaded.
export interface LoadedRange {
  day: number;
  events: CalendarEvent[];
}

// The range holds the day: its own day or one either side.
export function rangeCovers(loaded: LoadedRange | null, d: number): boolean {
  return loaded !== null && [shiftDay(loaded.day, -1), loaded.day, shiftDay(loaded.day, 1)].includes(d);
}

function inviteTimes(invite: InvitationInfo): { start: number; end: number } {
  return { start: eventTime(invite.start, invite.allDay), end: eventTime(invite.end, invite.allDay) };
}

// The invitation's event in the calendar: the same uid, or the same title and start text.
export function matchesInvite(event: CalendarEvent, invite: InvitationInfo): boolean {
  return event.uid === invite.uid || (event.title === invite.title && event.start === invite.start);
}

// Whether an all-day range [start, end) covers the day.
function coversDay(start: number, end: number, d: number): boolean {
  return start < nextMidnight(d) && Math.max(end, start + 1) > d;
}

export interface DayInput {
  d: number;
  shownDay: number;
  loaded: LoadedRange | null;
  hidden: readonly string[];
  invite: InvitationInfo | null;
  draft: EventDraft | null;
  dragRange: CreationRange | null;
  pending: NewEventRequest | null;
}

export interface DayContent {
  // All-day events of the shown day (none for the other two).
  allDay: CalendarEvent[];
  blocks: TimeBlock[];
  // The all-day invitation shown in the strip.
  allDayInvite: InvitationInfo | null;
}

export function dayContent({ d, shownDay, loaded, hidden, invite, draft, dragRange, pending }: DayInput): DayContent {
  const end = nextMidnight(d);
  const taken = rangeCovers(loaded, d) ? eventsInRange(loaded!.events, d, end) : [];
  const shown = dedupeEvents(hidden.length === 0 ? taken : taken.filter((e) => !hidden.includes(calendarKey(e.accountId, e.calendar))));
  const inviteOnDay = invite !== null && dayStart(inviteTimes(invite).start) === d;
  const allDayInvite = invite && invite.allDay && coversDay(inviteTimes(invite).start, inviteTimes(invite).end, d) ? invite : null;
  const drawnAsInvite = (e: CalendarEvent) =>
    invite !== null && matchesInvite(e, invite) && (e.allDay ? allDayInvite !== null : inviteOnDay);
  const items: GridItem[] = [];
  const allDay: CalendarEvent[] = [];
  for (const event of shown) {
    if (drawnAsInvite(event)) continue;
    if (event.allDay) {
      if (d === shownDay) allDay.push(event);
      continue;
    }
    items.push({
      key: eventKeyText(event),
      title: event.title,
      start: eventTime(event.start, false),
      end: eventTime(event.end, false),
      event,
    });
  }
  if (invite && inviteOnDay && !invite.allDay) {
    items.push({ key: `invite:${invite.uid}`, title: invite.title, ...inviteTimes(invite), invite });
  }
  if (d === shownDay && dragRange && dragRange.day === d) {
    items.push({ key: "drag", title: draft?.title || "New event", start: dragRange.start, end: dragRange.end, draft: "editing" });
  } else if (draft && !draft.allDay && draft.date === dateText(d) && !(d === shownDay && dragRange)) {
    const times = draftTimes(draft);
    if (times.end > times.start) items.push({ key: "draft", title: draft.title || "New event", ...times, draft: "editing" });
  }
  if (pending && !pending.allDay && dayStart(pending.start) === d) {
    items.push({ key: "pending", title: pending.title, start: pending.start, end: pending.end, draft: "pending" });
  }
  return { allDay: d === shownDay ? allDay : [], blocks: layoutDayBlocks(items, d), allDayInvite: d === shownDay ? allDayInvite : null };
}

// The scroll offset the grid opens at: one hour above the invitation, else
// the earliest block, else (today) the current hour, else 8:00.
export function firstScrollTop(blocks: readonly TimeBlock[], day: number, today: number, now: number): number {
  const invite = blocks.find((b) => b.invite);
  let top: number;
  if (invite) top = invite.top;
  else if (blocks.length > 0) top = blocks[0]!.top;
  else if (day === today) top = Math.floor(gridOffset(now, day) / hourHeight) * hourHeight;
  else top = 8 * hourHeight;
  return Math.max(0, top - hourHeight);
}

export interface DraftRequest {
  start?: number;
  end?: number;
  fields?: Partial<EventCopyFields> & Pick<EventDraft, "allDay" | "endDate">;
}

// Where a draft opened without a start begins: today (also for a past day)
// at the next half hour, else 9:00 on the shown day.
export function defaultDraftStart(day: number, today: number, now: number): number {
  if (day <= today) return Math.ceil(now / halfHourMs) * halfHourMs;
  return draftInstant(dateText(day), "09:00");
}

// The open draft moved to a new start: its length kept (at least 15 minutes), timed.
export function movedDraft(draft: EventDraft, start: number, end?: number): EventDraft {
  const times = draftTimes(draft);
  const length = Math.max(15 * minuteMs, times.end - times.start);
  const next: EventDraft = { ...draft, allDay: false };
  delete next.endDate;
  return { ...next, ...timedDraftFields(start, end ?? start + length) };
}

export function newDraft(start: number, end: number | undefined, fields: DraftRequest["fields"], accountId: number): EventDraft {
  const times = timedDraftFields(start, end ?? start + defaultEventMinutes * minuteMs);
  const draft: EventDraft = { title: "", people: [], ...fields, ...times, accountId };
  if (fields?.endDate !== undefined) draft.endDate = fields.endDate;
  else if (times.endDate === undefined) delete draft.endDate;
  return draft;
}

// The fields of "Duplicate": the event's times and what a copy keeps; an
// all-day event stays all-day over the same days.
export function duplicateRequest(event: CalendarEvent, copy: EventCopyFields): Required<Pick<DraftRequest, "start" | "end" | "fields">> {
  const start = eventTime(event.start, event.allDay);
  const end = eventTime(event.end, event.allDay);
  const fields: DraftRequest["fields"] = { ...copy };
  if (event.allDay) {
    fields.allDay = true;
    fields.endDate = dateText(end - 12 * 60 * minuteMs);
  }
  return { start, end, fields };
}
