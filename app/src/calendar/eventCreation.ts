// A new event from its draft: the checks before it may wait for its
// countdown, the request that waits, and what is sent when the time is up.
import { eventTimeParams, type CreateEventParams } from "./calendarSidecar";
import { draftTimes, type EventDraft } from "./drafts";
import { repeatOptions } from "./repeatRules";

// Seconds between "Save" and the call.
export const createCountdownSeconds = 10;

export interface NewEventRequest {
  accountId: number;
  title: string;
  start: number;
  // All-day: the local midnight after the last day.
  end: number;
  people: string[];
  // Absent: the calendar's usual reminder.
  reminders?: number[];
  location?: string;
  notes?: string;
  busy?: boolean;
  meet?: boolean;
  repeat?: string;
  allDay?: boolean;
  // Left before sending.
  seconds: number;
}

export const endsBeforeStartText = "The event ends before it starts.";
const callLinkText = "A video call link starts with https://";
const callLinkPattern = /^https:\/\/\S+$/i;

// An error text, or the request the draft makes.
export function validateEventDraft(draft: EventDraft): string | NewEventRequest {
  if (draft.allDay && draft.endDate !== undefined && draft.endDate < draft.date) return endsBeforeStartText;
  const { start, end } = draftTimes(draft);
  if (!(end > start)) return endsBeforeStartText;
  const callUrl = draft.meet ? "" : (draft.callUrl ?? "").trim();
  if (callUrl !== "" && !callLinkPattern.test(callUrl)) return callLinkText;
  const notes = [callUrl !== "" ? `Join: ${callUrl}` : "", (draft.notes ?? "").trim()].filter((l) => l !== "").join("\n\n");
  const location = (draft.location ?? "").trim();
  const request: NewEventRequest = {
    accountId: draft.accountId,
    title: draft.title.trim() || "New event",
    start,
    end,
    people: [...draft.people],
    seconds: createCountdownSeconds,
  };
  if (draft.reminders !== undefined) request.reminders = [...draft.reminders];
  if (location !== "") request.location = location;
  if (notes !== "") request.notes = notes;
  if (draft.busy !== undefined) request.busy = draft.busy;
  if (draft.meet !== undefined) request.meet = draft.meet;
  // A rule chosen for another day (the date changed since) is dropped.
  if (draft.repeat && repeatOptions(start).some((o) => o.rule === draft.repeat)) request.repeat = draft.repeat;
  if (draft.allDay !== undefined) request.allDay = draft.allDay;
  return request;
}

export function createParams(request: NewEventRequest): CreateEventParams {
  const params: CreateEventParams = {
    accountId: request.accountId,
    title: request.title,
    ...eventTimeParams(request.start, request.end, request.allDay === true),
    people: request.people,
  };
  if (request.reminders !== undefined) params.reminders = request.reminders;
  if (request.location) params.location = request.location;
  if (request.notes) params.notes = request.notes;
  if (request.busy === false) params.busy = false;
  if (request.meet) params.meet = true;
  if (request.repeat) params.repeat = request.repeat;
  return params;
}
