// Calendar events and invitations for tests: every field filled, a test
// changes what it looks at.
import type { CalendarEvent } from "./events";
import type { InvitationInfo } from "./invitation";

export function calendarEvent(fields: Partial<CalendarEvent> = {}): CalendarEvent {
  return {
    accountId: 1,
    id: "e1",
    calendarId: "primary",
    uid: "e1@test",
    calendar: "Work",
    title: "Meeting",
    start: "2025-03-10T09:00:00+01:00",
    end: "2025-03-10T10:00:00+01:00",
    allDay: false,
    response: null,
    busy: true,
    reminders: [],
    meetingUrl: null,
    location: "",
    notes: "",
    people: [],
    organizer: "",
    organizedByMe: true,
    recurring: false,
    ...fields,
  };
}

export function invitation(fields: Partial<InvitationInfo> = {}): InvitationInfo {
  return {
    method: "REQUEST",
    uid: "inv@test",
    title: "Planning",
    start: "2099-03-10T10:00:00+01:00",
    end: "2099-03-10T11:00:00+01:00",
    allDay: false,
    location: "",
    meetingUrl: "",
    organizer: { name: "Ann Example", email: "ann@example.com" },
    attendees: [
      { name: "Ann Example", email: "ann@example.com", response: "accepted" },
      { name: "Maya", email: "maya@example.com", response: "needs-action" },
    ],
    organizedByMe: false,
    myResponse: "needs-action",
    recurring: false,
    ...fields,
  };
}

// Runs the file's tests in a zone (Node reads TZ again when it changes);
// returns the function that puts the previous zone back.
export function setTestTimeZone(zone: string): () => void {
  const env = (globalThis as unknown as { process: { env: Record<string, string | undefined> } }).process.env;
  const before = env.TZ;
  env.TZ = zone;
  return () => {
    if (before === undefined) delete env.TZ;
    else env.TZ = before;
  };
}
