// The calendar's form fields, people picker and invitation cards, shown here
// until the event forms use them.
import { useState } from "react";
import { AlignLeft, Bell, CalendarDays, Clock, MapPin, Repeat, Users } from "lucide-react";
import { AnswerNoteField } from "../calendar/AnswerNoteField";
import { calendarKey, eventBlockStyle, responseSuffix } from "../calendar/calendarColours";
import { DateTimeFields, EventTimeSummary, RepeatSelect } from "../calendar/DateTimeFields";
import { draftTimes, type EventDraft } from "../calendar/drafts";
import { BusySelect, DetailRow, NotesField, PanelHeader, TextField } from "../calendar/EventFields";
import { InvitationCard } from "../calendar/InvitationCard";
import type { InvitationInfo } from "../calendar/invitation";
import { PeoplePicker } from "../calendar/PeoplePicker";
import { ReminderList } from "../calendar/ReminderFields";
import { maxReminders } from "../calendar/reminders";
import { ResponseOutline } from "../calendar/ResponseOutline";

function todayText(): string {
  const d = new Date();
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
}

export function EventFieldsSample() {
  const [draft, setDraft] = useState<EventDraft>(() => ({
    title: "Design review",
    date: todayText(),
    start: "10:00",
    end: "11:30",
    people: ["jonas.berg@fjordwork.se"],
    accountId: 1,
    reminders: [10],
  }));
  const [docked, setDocked] = useState(false);
  const [note, setNote] = useState<string | null>(null);
  const names = useState(() => new Map([["jonas.berg@fjordwork.se", "Jonas Berg"]]))[0];
  const times = draftTimes(draft);
  return (
    <div data-gallery-event-fields className="flex max-w-md flex-col gap-2">
      <PanelHeader label="New event" dock={{ docked, toggle: () => setDocked(!docked) }} onClose={() => {}} />
      <TextField value={draft.title} onChange={(title) => setDraft({ ...draft, title })} placeholder="Add title" />
      <DetailRow icon={Clock} top>
        <DateTimeFields draft={draft} onChange={setDraft} />
      </DetailRow>
      <DetailRow icon={Repeat}>
        <RepeatSelect draft={draft} onChange={setDraft} />
      </DetailRow>
      <DetailRow icon={Users} top>
        <PeoplePicker people={draft.people} onChange={(people) => setDraft({ ...draft, people })} names={names} className="px-2 py-1" />
      </DetailRow>
      <DetailRow icon={MapPin}>
        <TextField value={draft.location ?? ""} onChange={(location) => setDraft({ ...draft, location })} placeholder="Add a place" />
      </DetailRow>
      <DetailRow icon={CalendarDays}>
        <BusySelect value={draft.busy !== false} onChange={(busy) => setDraft({ ...draft, busy })} />
      </DetailRow>
      <DetailRow icon={Bell} top>
        <ReminderList value={draft.reminders} onChange={(reminders) => setDraft({ ...draft, reminders })} max={maxReminders("gmail")} usual />
      </DetailRow>
      <DetailRow icon={AlignLeft} top>
        <NotesField value={draft.notes ?? ""} onChange={(notes) => setDraft({ ...draft, notes })} />
      </DetailRow>
      <div className="border-t border-line pt-2">
        <EventTimeSummary start={times.start} end={times.end} allDay={draft.allDay === true} />
      </div>
      <AnswerNoteField value={note} onChange={setNote} to="Jonas Berg" />
    </div>
  );
}

function inviteAt(dayOffset: number, hour: number, hours: number): Pick<InvitationInfo, "start" | "end"> {
  const start = new Date();
  start.setDate(start.getDate() + dayOffset);
  start.setHours(hour, 0, 0, 0);
  return { start: start.toISOString(), end: new Date(start.getTime() + hours * 3_600_000).toISOString() };
}

const invite: InvitationInfo = {
  method: "REQUEST",
  uid: "gallery@quillpost",
  title: "Quarterly planning",
  ...inviteAt(1, 10, 1),
  allDay: false,
  location: "Room Aurora",
  meetingUrl: "https://meet.google.com/bfd-ouyw-mza",
  organizer: { name: "Jonas Berg", email: "jonas.berg@fjordwork.se" },
  attendees: [
    { name: "Jonas Berg", email: "jonas.berg@fjordwork.se", response: "accepted" },
    { name: "Marta Nowak", email: "marta.nowak@fjordwork.se", response: "accepted" },
    { name: "Maya Lindqvist", email: "maya.lindqvist@gmail.com", response: "needs-action" },
  ],
  organizedByMe: false,
  myResponse: "needs-action",
  recurring: true,
};

export function InvitationCardsSample() {
  return (
    <div className="-mx-4 flex flex-col">
      <InvitationCard invite={invite} threadId="gallery" messageId="request" keyboard />
      <InvitationCard invite={{ ...invite, method: "CANCEL", recurring: false }} threadId="gallery" messageId="cancel" keyboard={false} />
      <InvitationCard
        invite={{ ...invite, method: "REPLY", organizedByMe: true, attendees: [invite.attendees[1]!] }}
        threadId="gallery"
        messageId="reply"
        keyboard={false}
      />
    </div>
  );
}

const blocks: { title: string; calendar: string; response: string | null }[] = [
  { title: "Portfolio review", calendar: calendarKey(1, "maya.lindqvist@gmail.com"), response: "accepted" },
  { title: "Book club", calendar: calendarKey(4, "Home"), response: "needs-action" },
  { title: "Conference: Form & Function", calendar: calendarKey(3, "Calendar"), response: "tentative" },
  { title: "Board game night", calendar: calendarKey(3, "Calendar"), response: "declined" },
  { title: "Design crit", calendar: calendarKey(1, "Work: Projects"), response: null },
];

// Event blocks by answer, at rest and selected, on the calendars' own colours.
export function EventBlocksSample() {
  return (
    <div className="grid grid-flow-col grid-rows-5 gap-2">
      {[false, true].map((selected) =>
        blocks.map((b) => (
          <div
            key={`${b.title}-${selected}`}
            title={b.title + responseSuffix(b.response)}
            className="relative rounded-r-md px-2 py-1 text-xs"
            style={eventBlockStyle(b.calendar, selected, b.response)}
          >
            <span className={b.response === "declined" ? "text-muted line-through" : "text-ink"}>{b.title}</span>
            <ResponseOutline calendar={b.calendar} response={b.response} />
          </div>
        )),
      )}
    </div>
  );
}
