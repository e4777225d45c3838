// What the user may change of an existing event, whether the edit draft
// differs from the event, and the `calendar.update` the detail's Save sends.
import { eventTimeParams, type UpdateEventParams } from "./calendarSidecar";
import { draftTimes, type EventDraft } from "./drafts";
import { endsBeforeStartText } from "./eventCreation";
import { eventKey, type CalendarEvent } from "./events";

export type Provider = "gmail" | "outlook" | "icloud" | "imap";

// Organized by the user in a known account that is not IMAP; repeating
// iCloud events are changed on the user's Apple devices.
export function canChangeEvent(event: CalendarEvent, provider: string | undefined): boolean {
  if (!event.organizedByMe || provider === undefined || provider === "imap") return false;
  if (!["gmail", "outlook", "icloud"].includes(provider)) return false;
  return !(provider === "icloud" && event.recurring);
}

export function canSetReminders(event: CalendarEvent, provider: string | undefined): boolean {
  return provider === "gmail" || provider === "outlook" || (provider === "icloud" && !!event.href);
}

const text = (value: string | undefined) => value ?? "";

export function draftChanged(draft: EventDraft, start: EventDraft): boolean {
  return (
    draft.title !== start.title ||
    draft.date !== start.date ||
    draft.start !== start.start ||
    draft.end !== start.end ||
    draft.people.join(",") !== start.people.join(",") ||
    text(draft.location) !== text(start.location) ||
    text(draft.notes) !== text(start.notes) ||
    (draft.busy ?? true) !== (start.busy ?? true) ||
    (draft.allDay === true) !== (start.allDay === true) ||
    (draft.allDay === true && draft.endDate !== start.endDate)
  );
}

// The params of Save; notes and busy only when they changed.
export function saveParams(event: CalendarEvent, draft: EventDraft): UpdateEventParams {
  const { start, end } = draftTimes(draft);
  const params: UpdateEventParams = {
    ...eventKey(event),
    title: draft.title,
    ...eventTimeParams(start, end, draft.allDay === true),
    people: [...draft.people],
    location: text(draft.location),
  };
  if (text(draft.notes) !== event.notes) params.notes = text(draft.notes);
  if ((draft.busy ?? true) !== event.busy) params.busy = draft.busy ?? true;
  return params;
}

// The error text when the draft's end is not after its start.
export function draftTimeError(draft: EventDraft): string | null {
  const { start, end } = draftTimes(draft);
  if (!(end > start) || (draft.allDay && draft.endDate !== undefined && draft.endDate < draft.date)) {
    return endsBeforeStartText;
  }
  return null;
}
