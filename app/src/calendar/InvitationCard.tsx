// The invitation of one message in the reader: what and when, and the three
// answers (also from the screen's invitation keys when `keyboard` is set).
import { useEffect, useRef, useState } from "react";
import { CalendarDays, Loader2 } from "lucide-react";
import { errorText } from "../core/shell";
import { formatClock, formatLongDay } from "../core/dates";
import { respondToInvite } from "./calendarSidecar";
import { asksForAnswer, inviteAnswerEvent, type InvitationInfo, type InviteAnswer } from "./invitation";

export interface InvitationCardProps {
  invite: InvitationInfo;
  threadId: string;
  messageId: string;
  onAnswered?: () => void;
  keyboard: boolean;
}

const answers: { label: string; answer: InviteAnswer }[] = [
  { label: "Accept", answer: "accepted" },
  { label: "Maybe", answer: "tentative" },
  { label: "Decline", answer: "declined" },
];

// An all-day date is local midnight; anything else is parsed as a date-time.
function instant(text: string, allDay: boolean): number {
  if (allDay && /^\d{4}-\d{2}-\d{2}$/.test(text)) {
    const [y, m, d] = text.split("-").map(Number);
    return new Date(y!, m! - 1, d!).getTime();
  }
  return new Date(text).getTime();
}

function timeLine(invite: InvitationInfo): string {
  const start = instant(invite.start, invite.allDay);
  const end = instant(invite.end, invite.allDay);
  if (Number.isNaN(start)) return "";
  if (invite.allDay) return `${formatLongDay(start)}, all day`;
  if (Number.isNaN(end)) return `${formatLongDay(start)}, ${formatClock(start)}`;
  return `${formatLongDay(start)}, ${formatClock(start)}–${formatClock(end)}`;
}

export function InvitationCard({ invite, threadId, messageId, onAnswered, keyboard }: InvitationCardProps) {
  const [sending, setSending] = useState<InviteAnswer | null>(null);
  const [sent, setSent] = useState<InviteAnswer | null>(null);
  const [error, setError] = useState<string | null>(null);
  const sendingRef = useRef(false);
  const answeredRef = useRef(onAnswered);
  answeredRef.current = onAnswered;

  const past = instant(invite.end, invite.allDay) < Date.now();
  const answerable = asksForAnswer(invite) && !past;
  const current = sent ?? invite.myResponse ?? null;

  const answer = (response: InviteAnswer) => {
    if (sendingRef.current) return;
    sendingRef.current = true;
    setSending(response);
    setError(null);
    respondToInvite({ threadId, messageId, response })
      .then(
        () => {
          setSent(response);
          answeredRef.current?.();
        },
        (err: unknown) => setError(errorText(err)),
      )
      .finally(() => {
        sendingRef.current = false;
        setSending(null);
      });
  };
  const answerRef = useRef(answer);
  answerRef.current = answer;

  useEffect(() => {
    if (!keyboard || !answerable) return;
    const onAnswer = (event: Event) => {
      const detail = (event as CustomEvent<unknown>).detail;
      if (detail === "accepted" || detail === "tentative" || detail === "declined") answerRef.current(detail);
    };
    window.addEventListener(inviteAnswerEvent, onAnswer);
    return () => window.removeEventListener(inviteAnswerEvent, onAnswer);
  }, [keyboard, answerable]);

  if (invite.method === "REPLY") return null;
  const cancelled = invite.method === "CANCEL";
  return (
    <section aria-label="Invitation" className="mx-4 my-2 rounded-lg border border-line bg-elevated px-3 py-2 text-sm">
      <div className="flex items-center gap-2">
        <CalendarDays size={16} aria-hidden className="text-muted" />
        <span className={cancelled ? "text-muted line-through" : "font-medium"}>{invite.title || "Untitled event"}</span>
        {cancelled && <span className="text-danger">Cancelled</span>}
      </div>
      <div className="text-muted">
        {timeLine(invite)}
        {invite.recurring && " · repeats"}
      </div>
      {answerable && (
        <div className="mt-2 flex gap-2">
          {answers.map(({ label, answer: value }) => (
            <button
              key={value}
              type="button"
              aria-pressed={current === value}
              disabled={sending !== null}
              onClick={() => answer(value)}
              className={`flex items-center gap-1 rounded-md border border-line px-3 py-1 ${current === value ? "bg-accent text-accent-ink" : "hover:bg-hover"}`}
            >
              {sending === value && <Loader2 size={14} className="animate-spin" aria-hidden />}
              {label}
            </button>
          ))}
        </div>
      )}
      {error !== null && <p className="mt-1 text-danger">{error}</p>}
    </section>
  );
}
