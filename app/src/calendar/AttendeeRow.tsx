// The people of an event: one row per person with their answer, and the
// line that counts them.
import { Check, CircleHelp, X } from "lucide-react";
import type { EventPerson } from "./events";

export function attendeeInitials(shownName: string): string {
  const at = shownName.indexOf("@");
  const pieces = (at < 0 ? shownName : shownName.slice(0, at)).split(/[\s._-]+/).filter((p) => p !== "");
  const initials = pieces
    .slice(0, 2)
    .map((p) => p[0]!.toUpperCase())
    .join("");
  return initials || "?";
}

function AnswerBadge({ response }: { response: string }) {
  const look = "absolute -right-0.5 -bottom-0.5 flex size-3 items-center justify-center rounded-full bg-surface";
  if (response === "accepted") return <Check size={10} strokeWidth={3} aria-hidden className={`${look} text-ink`} />;
  if (response === "declined") return <X size={10} strokeWidth={3} aria-hidden className={`${look} text-muted`} />;
  if (response === "tentative") return <CircleHelp size={10} aria-hidden className={`${look} text-muted`} />;
  return null;
}

export interface AttendeeRowProps {
  name: string;
  email: string;
  response: string;
  label?: string;
}

export function AttendeeRow({ name, email, response, label }: AttendeeRowProps) {
  const shown = name || email;
  const declined = response === "declined";
  return (
    <li title={email} className="flex min-w-0 items-center gap-2 px-2 py-0.5 text-[13px]" data-response={response}>
      <span className="relative flex size-6 shrink-0 items-center justify-center rounded-full bg-elevated text-[10px] font-medium text-ink">
        {attendeeInitials(shown)}
        <AnswerBadge response={response} />
      </span>
      <span className={`min-w-0 truncate ${declined ? "text-muted line-through" : "text-ink"}`}>{shown}</span>
      {label && <span className="shrink-0 text-xs text-muted">{label}</span>}
    </li>
  );
}

// "5 people · 2 yes, 1 maybe, 2 awaiting".
export function peopleSummary(people: readonly Pick<EventPerson, "response">[]): string {
  const head = `${people.length}${people.length === 1 ? " person" : " people"}`;
  const count = (response: string) => people.filter((p) => p.response === response).length;
  const parts = [
    [count("accepted"), " yes"],
    [count("tentative"), " maybe"],
    [count("declined"), " no"],
    [count("needs-action"), " awaiting"],
  ]
    .filter(([n]) => n !== 0)
    .map(([n, word]) => `${n}${word}`);
  return parts.length > 0 ? `${head} · ${parts.join(", ")}` : head;
}
