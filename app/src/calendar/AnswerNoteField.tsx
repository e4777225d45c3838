// The note sent with an answer to an invitation: a small button until it is
// asked for, then a line to type it.
import { MessageSquare, X } from "lucide-react";
import { IconButton } from "../core/IconButton";
import { fieldLook } from "./EventFields";

export const answerNoteMaxLength = 1000;

export interface AnswerNoteFieldProps {
  // null: no note field open.
  value: string | null;
  onChange: (value: string | null) => void;
  // The organizer's name or address.
  to?: string;
}

export function AnswerNoteField({ value, onChange, to }: AnswerNoteFieldProps) {
  if (value === null) {
    return (
      <button
        type="button"
        onClick={() => onChange("")}
        className="flex items-center gap-1 rounded-md px-2 py-1 text-xs text-muted hover:bg-hover hover:text-ink"
      >
        <MessageSquare size={13} aria-hidden />
        Add a note
      </button>
    );
  }
  return (
    <div className="flex w-full basis-full items-center gap-1">
      <input
        type="text"
        autoFocus
        value={value}
        maxLength={answerNoteMaxLength}
        aria-label="Note to the organizer"
        placeholder={to ? `A note to ${to}, sent with your answer` : "A note to the organizer, sent with your answer"}
        onChange={(e) => onChange(e.target.value)}
        onKeyDown={(e) => {
          if (e.key !== "Escape") return;
          // Closes the note only: the card and the page keep their own Escape.
          e.preventDefault();
          e.stopPropagation();
          e.nativeEvent.stopImmediatePropagation();
          onChange(null);
        }}
        className={`${fieldLook} min-w-0 flex-1`}
      />
      <IconButton size="sm" label="Remove the note" icon={X} onClick={() => onChange(null)} />
    </div>
  );
}
