// The user's answer to an event: Accept, Maybe or Decline.
import type { InviteAnswer } from "./invitation";

export const responseOptions: readonly { value: InviteAnswer; label: string }[] = [
  { value: "accepted", label: "Accept" },
  { value: "tentative", label: "Maybe" },
  { value: "declined", label: "Decline" },
];

export interface ResponseButtonsProps {
  value: string | null | undefined;
  busy: boolean;
  onPick: (answer: InviteAnswer) => void;
}

export function ResponseButtons({ value, busy, onPick }: ResponseButtonsProps) {
  return (
    <div className="flex gap-1" role="group" aria-label="Your answer">
      {responseOptions.map((o) => {
        const on = o.value === value;
        return (
          <button
            key={o.value}
            type="button"
            aria-pressed={on}
            disabled={busy}
            onClick={() => onPick(o.value)}
            className={`h-7 flex-1 rounded-md border px-2 text-[13px] font-medium disabled:cursor-wait disabled:opacity-60 ${
              on ? "border-accent bg-accent text-accent-ink" : "border-line text-ink hover:bg-hover"
            }`}
          >
            {o.label}
          </button>
        );
      })}
    </div>
  );
}
