// The invitation of one message in the reader: what and when, where, who
// sent it, whether it clashes with anything else that day, and the three
// answers with an optional note (also from the screen's invitation keys when
// `keyboard` is set). A reply to the user's own invitation is one line.
import { useEffect, useRef, useState } from "react";
import { CalendarDays, Loader2 } from "lucide-react";
import { shortcutHint, useKeymapVersion } from "../core/keymap";
import { errorText } from "../core/shell";
import { AnswerNoteField } from "./AnswerNoteField";
import { anyCalendarReady, calendarRange, loadCalendarEvents, respondToInvite } from "./calendarSidecar";
import type { CalendarEvent } from "./events";
import { eventTime } from "./eventTime";
import { asksForAnswer, inviteAnswerEvent, type InvitationInfo, type InviteAnswer } from "./invitation";
import {
  clashingEvents,
  clashText,
  inviteAnswers,
  inviteDays,
  invitePlaceText,
  inviteOrganizerText,
  inviteTimeText,
  replyVerbs,
} from "./inviteText";

export interface InvitationCardProps {
  invite: InvitationInfo;
  threadId: string;
  messageId: string;
  // Called after an answer went through (the reader archives the thread).
  onAnswered?: () => void;
  // This card answers the screen's invitation keys.
  keyboard: boolean;
}

function isAnswer(value: unknown): value is InviteAnswer {
  return value === "accepted" || value === "tentative" || value === "declined";
}

// The events of the days the invitation touches, or null until they are in
// (and when no account's calendars could be read).
function useInvitationDays(invite: InvitationInfo): CalendarEvent[] | null {
  const [events, setEvents] = useState<CalendarEvent[] | null>(null);
  const { method, start, end, allDay } = invite;
  useEffect(() => {
    setEvents(null);
    if (method !== "REQUEST") return;
    let current = true;
    const { from, days } = inviteDays({ start, end, allDay });
    if (Number.isNaN(from)) return;
    loadCalendarEvents(calendarRange(from, days)).then(
      (result) => {
        if (current && anyCalendarReady(result)) setEvents(result.events);
      },
      // Without the day's events the clash line is simply left out.
      () => {},
    );
    return () => {
      current = false;
    };
  }, [method, start, end, allDay]);
  return events;
}

function ReplyLine({ invite }: { invite: InvitationInfo }) {
  const who = invite.attendees[0];
  const verb = who?.response ? replyVerbs[who.response] : undefined;
  if (!who || !verb) return null;
  return (
    <p className="mx-4 my-2 flex items-center gap-2 text-sm text-muted">
      <CalendarDays size={16} aria-hidden className="shrink-0" />
      <span className="min-w-0 truncate">
        {who.name || who.email} {verb}: {invite.title || "your event"}
      </span>
    </p>
  );
}

export function InvitationCard({ invite, threadId, messageId, onAnswered, keyboard }: InvitationCardProps) {
  useKeymapVersion();
  const events = useInvitationDays(invite);
  const [sending, setSending] = useState<InviteAnswer | null>(null);
  const [sent, setSent] = useState<InviteAnswer | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [note, setNote] = useState<string | null>(null);
  const sendingRef = useRef(false);
  const answeredRef = useRef(onAnswered);
  answeredRef.current = onAnswered;

  // Decided at each rendering: the card does not watch the clock.
  const past = eventTime(invite.end, invite.allDay) < Date.now();
  const answerable = asksForAnswer(invite) && !past;
  const ownCopy = events?.find((e) => e.uid === invite.uid);
  const current = sent ?? ownCopy?.response ?? invite.myResponse ?? null;

  const answer = (response: InviteAnswer) => {
    if (sendingRef.current) return;
    sendingRef.current = true;
    setSending(response);
    setError(null);
    const text = note?.trim();
    respondToInvite({ threadId, messageId, response, note: text ? text : undefined })
      .then(
        () => {
          setSent(response);
          setNote(null);
          answeredRef.current?.();
        },
        (err: unknown) => setError(errorText(err)),
      )
      .finally(() => {
        sendingRef.current = false;
        setSending(null);
      });
  };
  // The key handler answers the invitation of the latest rendering, if it is not past by then.
  const latest = useRef({ answer, invite });
  latest.current = { answer, invite };

  useEffect(() => {
    if (!keyboard) return;
    const onAnswer = (event: Event) => {
      const detail = (event as CustomEvent<unknown>).detail;
      const { answer: send, invite: shown } = latest.current;
      const open = asksForAnswer(shown) && eventTime(shown.end, shown.allDay) >= Date.now();
      if (!isAnswer(detail) || !open || sendingRef.current) return;
      send(detail);
    };
    window.addEventListener(inviteAnswerEvent, onAnswer);
    return () => window.removeEventListener(inviteAnswerEvent, onAnswer);
  }, [keyboard]);

  if (invite.method === "REPLY") return <ReplyLine invite={invite} />;
  const cancelled = invite.method === "CANCEL";
  const place = invitePlaceText(invite);
  const organizer = inviteOrganizerText(invite);
  const clashes = answerable && events ? clashingEvents(invite, events) : null;
  const to = invite.organizer ? invite.organizer.name || invite.organizer.email : undefined;

  return (
    <section aria-label="Invitation" className="mx-4 my-2 rounded-lg border border-line bg-elevated px-3 py-2.5 text-sm">
      <div className="flex items-center gap-2">
        <CalendarDays size={16} aria-hidden className="shrink-0 text-muted" />
        <span className={`min-w-0 truncate ${cancelled ? "text-muted line-through" : "font-medium text-ink"}`}>
          {invite.title || "Untitled event"}
        </span>
        {cancelled && <span className="shrink-0 text-danger">Cancelled</span>}
      </div>
      <div className="mt-1 flex flex-col gap-0.5 pl-6 text-[13px]">
        <p className="text-ink">
          {inviteTimeText(invite)}
          {invite.recurring && <span className="text-muted"> · repeats</span>}
        </p>
        {place && <p className="truncate text-muted">{place}</p>}
        {organizer && <p className="truncate text-muted">{organizer}</p>}
        {clashes && (
          <p className={clashes.length > 0 ? "text-warn" : "text-muted"} data-clash-line>
            {clashText(clashes)}
          </p>
        )}
      </div>
      {answerable && (
        <div className="mt-2 flex flex-wrap items-center gap-2 pl-6">
          {inviteAnswers.map(({ label, answer: value, shortcut }) => {
            const hint = keyboard ? shortcutHint(shortcut) : "";
            const pressed = current === value;
            return (
              <button
                key={value}
                type="button"
                aria-pressed={pressed}
                disabled={sending !== null}
                title={hint ? `${label} (${hint})` : undefined}
                onClick={() => answer(value)}
                className={`flex items-center gap-1 rounded-md border px-3 py-1 text-[13px] disabled:cursor-default ${
                  pressed ? "border-accent bg-accent text-accent-ink" : "border-line text-ink hover:bg-hover"
                } ${sending !== null && !pressed ? "opacity-60" : ""}`}
              >
                {sending === value && <Loader2 size={14} className="animate-spin" aria-hidden />}
                {label}
              </button>
            );
          })}
          <AnswerNoteField value={note} onChange={setNote} to={to} />
        </div>
      )}
      {error !== null && <p className="mt-1 pl-6 text-[13px] text-danger">{error}</p>}
    </section>
  );
}
