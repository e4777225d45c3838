// The panel of a clicked event: everything about it, and for an event the
// user may change, its editor. Changes, answers, reminders and deletion are
// sent at once; a new panel is made for each event.
import { useMemo, useState, type KeyboardEvent } from "react";
import { Bell, Clock, MapPin, Repeat, TextAlignStart, Users } from "lucide-react";
import { errorText } from "../core/shell";
import { AnswerNoteField } from "./AnswerNoteField";
import { AttendeeRow, peopleSummary } from "./AttendeeRow";
import { calendarColour, calendarKey } from "./calendarColours";
import { deleteEvent, respondToEvent, setEventReminderList, updateEvent } from "./calendarSidecar";
import { DateTimeFields, EventTimeSummary } from "./DateTimeFields";
import { draftFromEvent, draftTimes, type EventDraft } from "./drafts";
import { canChangeEvent, canSetReminders, draftChanged, draftTimeError, saveParams } from "./eventChanges";
import { BusySelect, DetailRow, fieldLook, NotesField, PanelHeader, TextField } from "./EventFields";
import { eventKey, type CalendarEvent } from "./events";
import { eventTime } from "./eventTime";
import type { InviteAnswer } from "./invitation";
import { JoinButtons } from "./JoinButtons";
import type { AccountChoice } from "./NewEventForm";
import { NotesText } from "./NotesText";
import { PeoplePicker } from "./PeoplePicker";
import { ReminderList } from "./ReminderFields";
import { maxReminders, reminderLabel } from "./reminders";
import { ResponseButtons } from "./ResponseButtons";

export interface EventDetailProps {
  event: CalendarEvent;
  provider?: string;
  accounts: readonly AccountChoice[];
  onClose: () => void;
  onChanged: () => void;
  onDuplicate?: () => void;
  dock?: { docked: boolean; toggle: () => void };
}

const shownPeople = 4;
const linkLike = /^https?:\/\//i;

function isField(target: EventTarget | null): boolean {
  return target instanceof HTMLElement && ["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName);
}

export function EventDetail({ event, provider, accounts, onClose, onChanged, onDuplicate, dock }: EventDetailProps) {
  const startDraft = useMemo(() => draftFromEvent(event), [event]);
  const [draft, setDraft] = useState<EventDraft>(startDraft);
  const [editingTime, setEditingTime] = useState(false);
  const [showAll, setShowAll] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [answer, setAnswer] = useState(event.response);
  const [note, setNote] = useState<string | null>(null);
  const [reminders, setReminders] = useState<number[]>(event.reminders);

  const changeable = canChangeEvent(event, provider);
  const remindable = canSetReminders(event, provider);
  const changed = changeable && draftChanged(draft, startDraft);
  const organizer = event.people.find((p) => p.email.toLowerCase() === event.organizer.toLowerCase());
  const accountLabel = accounts.find((a) => a.id === event.accountId)?.label;
  const hasPeople = event.people.length > 0;

  // One road for every call: busy while it runs, its error under the panel.
  const run = (call: () => Promise<unknown>, then: () => void = () => {}) => {
    setBusy(true);
    setError(null);
    call().then(
      () => {
        setBusy(false);
        then();
        onChanged();
      },
      (err: unknown) => {
        setBusy(false);
        setError(errorText(err));
      },
    );
  };

  const discard = () => {
    setDraft(startDraft);
    setEditingTime(false);
  };

  const save = () => {
    const refused = draftTimeError(draft);
    if (refused) {
      setError(refused);
      return;
    }
    run(() => updateEvent(saveParams(event, draft)), onClose);
  };

  const respond = (response: InviteAnswer) => {
    const text = note?.trim();
    run(
      () => respondToEvent({ ...eventKey(event), response, ...(text ? { note: text } : {}) }),
      () => {
        setAnswer(response);
        setNote(null);
      },
    );
  };

  const remind = (list: number[] | undefined) => {
    const next = list ?? [];
    setReminders(next);
    run(() => setEventReminderList({ ...eventKey(event), reminders: next }));
  };

  const onKeyDown = (e: KeyboardEvent) => {
    if (!isField(e.target)) return;
    e.stopPropagation();
    if (e.key === "Enter" && (e.target as HTMLElement).tagName !== "TEXTAREA") {
      if (changed) {
        e.preventDefault();
        save();
      }
    } else if (e.key === "Escape") {
      e.preventDefault();
      discard();
    }
  };

  const set = (change: Partial<EventDraft>) => setDraft({ ...draft, ...change });
  const times = draftTimes(draft);
  const others = event.people.filter((p) => p !== organizer);
  const listed = (showAll ? event.people : event.people.slice(0, shownPeople)).filter((p) => p !== organizer);
  const deleteText =
    event.people.length === 0
      ? "Delete event"
      : `Delete and tell ${event.people.length === 1 ? "1 person" : `${event.people.length} people`}`;

  return (
    <section aria-label="Event" className="flex flex-col gap-1 px-3 py-2" onKeyDown={onKeyDown}>
      <PanelHeader label="Event" dock={dock} onClose={onClose} />
      {changeable ? (
        <input
          type="text"
          aria-label="Title"
          value={draft.title}
          onChange={(e) => set({ title: e.target.value })}
          className={`${fieldLook} w-full text-base font-medium`}
        />
      ) : (
        <h3 className="px-2 py-1 text-base font-medium break-words text-ink">{event.title || "Busy"}</h3>
      )}
      <DetailRow icon={Clock} top>
        {changeable && editingTime ? (
          <DateTimeFields draft={draft} onChange={setDraft} />
        ) : changeable ? (
          <button
            type="button"
            aria-label="Change the time"
            onClick={() => setEditingTime(true)}
            className="w-full rounded-md px-2 py-1 text-left hover:bg-hover"
          >
            <EventTimeSummary start={times.start} end={times.end} allDay={draft.allDay === true} />
          </button>
        ) : (
          <div className="px-2 py-1">
            <EventTimeSummary
              start={eventTime(event.start, event.allDay)}
              end={eventTime(event.end, event.allDay)}
              allDay={event.allDay}
            />
          </div>
        )}
      </DetailRow>
      {event.recurring && (
        <DetailRow icon={Repeat}>
          <p className="px-2 text-[13px] text-muted">Repeats</p>
        </DetailRow>
      )}
      {changeable ? (
        <DetailRow icon={MapPin}>
          <TextField value={draft.location ?? ""} onChange={(location) => set({ location })} placeholder="Add location" />
        </DetailRow>
      ) : (
        event.location.trim() !== "" &&
        !linkLike.test(event.location.trim()) && (
          <DetailRow icon={MapPin}>
            <p className="px-2 text-[13px] break-words text-ink">{event.location}</p>
          </DetailRow>
        )
      )}
      {event.meetingUrl && (
        <div className="py-1 pl-8">
          <JoinButtons url={event.meetingUrl} />
        </div>
      )}
      {(hasPeople || changeable) && (
        <DetailRow icon={Users} top>
          {hasPeople && <p className="px-2 py-1 text-[13px] text-muted">{peopleSummary(event.people)}</p>}
          {changeable ? (
            <PeoplePicker people={draft.people} onChange={(people) => set({ people })} className="px-2 py-1" />
          ) : (
            <>
              <ul aria-label="People">
                {organizer && <AttendeeRow name={organizer.name} email={organizer.email} response={organizer.response} label="Organizer" />}
                {listed.map((p) => (
                  <AttendeeRow key={p.email} name={p.name} email={p.email} response={p.response} />
                ))}
              </ul>
              {!showAll && event.people.length > shownPeople && others.length > listed.length && (
                <button type="button" onClick={() => setShowAll(true)} className="px-2 py-0.5 text-xs text-muted hover:text-ink">
                  See all {event.people.length}
                </button>
              )}
            </>
          )}
        </DetailRow>
      )}
      {!event.organizedByMe && event.response && (
        <div className="flex flex-col gap-1 py-1 pl-8">
          <p className="text-xs font-medium text-muted">Your answer</p>
          <ResponseButtons value={answer} busy={busy} onPick={respond} />
          <AnswerNoteField value={note} onChange={setNote} to={organizer ? organizer.name || organizer.email : undefined} />
        </div>
      )}
      {(event.notes !== "" || changeable) && (
        <DetailRow icon={TextAlignStart} top>
          {changeable ? <NotesField value={draft.notes ?? ""} onChange={(notes) => set({ notes })} /> : <NotesText text={event.notes} />}
        </DetailRow>
      )}
      <div className="flex items-center gap-2 px-2 py-1 pl-[0.875rem] text-[13px] text-ink">
        <span
          aria-hidden
          className="size-2.5 shrink-0 rounded-sm"
          style={{ background: calendarColour(calendarKey(event.accountId, event.calendar)) }}
        />
        <span className="min-w-0 truncate">
          {event.calendar}
          {accountLabel && <span className="text-muted"> · {accountLabel}</span>}
        </span>
      </div>
      {changeable ? (
        <div className="pl-8">
          <BusySelect value={draft.busy ?? true} onChange={(b) => set({ busy: b })} />
        </div>
      ) : (
        <p className="pl-10 text-[13px] text-muted">{event.busy ? "Busy" : "Free"}</p>
      )}
      {(remindable || event.reminders.length > 0) && (
        <DetailRow icon={Bell} top>
          {remindable ? (
            <ReminderList value={reminders} max={maxReminders(provider)} disabled={busy} onChange={remind} />
          ) : (
            <p className="px-2 py-1 text-[13px] text-ink">{event.reminders.map(reminderLabel).join(", ")}</p>
          )}
        </DetailRow>
      )}
      {event.organizedByMe && provider === "icloud" && event.recurring && (
        <p className="px-2 text-xs text-muted">Change repeating iCloud events in Calendar on your Mac or phone.</p>
      )}
      {error && (
        <p role="alert" className="px-2 text-[13px] text-danger">
          {error}
        </p>
      )}
      {(changeable || onDuplicate) && (
        <div className="mt-1 flex items-center gap-2 border-t border-line pt-2">
          {changed ? (
            <>
              <button
                type="button"
                disabled={busy}
                onClick={save}
                className="rounded-md bg-accent px-3 py-1.5 text-[13px] font-medium text-accent-ink hover:opacity-90 disabled:opacity-60"
              >
                {hasPeople || draft.people.length > 0 ? "Save and tell people" : "Save changes"}
              </button>
              <button type="button" onClick={discard} className="rounded-md px-3 py-1.5 text-[13px] text-muted hover:bg-hover hover:text-ink">
                Discard
              </button>
            </>
          ) : confirming ? (
            <>
              <button
                type="button"
                disabled={busy}
                onClick={() => run(() => deleteEvent(eventKey(event)), onClose)}
                className="rounded-md bg-danger px-3 py-1.5 text-[13px] font-medium text-white hover:opacity-90 disabled:opacity-60"
              >
                {deleteText}
              </button>
              <button
                type="button"
                onClick={() => setConfirming(false)}
                className="rounded-md px-3 py-1.5 text-[13px] text-muted hover:bg-hover hover:text-ink"
              >
                Keep
              </button>
            </>
          ) : (
            <>
              {onDuplicate && (
                <button type="button" onClick={onDuplicate} className="rounded-md px-3 py-1.5 text-[13px] text-ink hover:bg-hover">
                  Duplicate
                </button>
              )}
              {changeable && (
                <button
                  type="button"
                  onClick={() => setConfirming(true)}
                  className="ml-auto rounded-md px-3 py-1.5 text-[13px] text-danger hover:bg-hover"
                >
                  Delete
                </button>
              )}
            </>
          )}
        </div>
      )}
    </section>
  );
}
