// The small dialog in which the user picks or types when snoozed mail (or a
// follow-up reminder) comes back. Loaded on its own, on first use.
import { useMemo, useState, type KeyboardEvent } from "react";
import { Clock } from "lucide-react";
import { Overlay } from "../../core/Overlay";
import { parseSnoozeTime, snoozeLabel, snoozePresets } from "./snoozeTime";

export interface SnoozePickerProps {
  // How many conversations are being snoozed.
  count: number;
  title?: string;
  onPick: (moment: number) => void;
  onClose: () => void;
}

export default function SnoozePicker({ count, title, onPick, onClose }: SnoozePickerProps) {
  // One "now" for the life of the picker, so the presets and labels stay put.
  const [now] = useState(() => Date.now());
  const presets = useMemo(() => snoozePresets(now), [now]);
  const [text, setText] = useState("");
  const [highlight, setHighlight] = useState(0);
  const typed = text.trim() !== "";
  const parsed = typed ? parseSnoozeTime(text, now) : null;
  const heading = title ?? (count > 1 ? `Snooze ${count} conversations` : "Snooze");

  const pick = (moment: number) => {
    onPick(moment);
    onClose();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      const step = event.key === "ArrowDown" ? 1 : -1;
      setHighlight((h) => (h + step + presets.length) % presets.length);
    } else if (event.key === "Enter") {
      event.preventDefault();
      if (typed) {
        if (parsed !== null) pick(parsed);
      } else {
        const preset = presets[highlight];
        if (preset) pick(preset.at);
      }
    }
  };

  return (
    <Overlay
      onClose={onClose}
      label={title ?? "Snooze"}
      top="pt-[18vh]"
      z="z-60"
      panelClassName="w-full max-w-[24rem] rounded-xl border border-line bg-elevated p-3 text-ink shadow-2xl"
    >
      <h2 className="mb-2 flex items-center gap-2 text-sm font-medium">
        <Clock size={15} aria-hidden />
        {heading}
      </h2>
      <input
        className="field w-full"
        autoFocus
        value={text}
        aria-label={heading}
        placeholder={'Try "friday 9am", "in 3 hours" or "20.11."'}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={onKeyDown}
      />
      {typed ? (
        <p className="mt-3 px-1 text-sm text-muted" role="status">
          {parsed !== null ? (
            <>
              Back in Arrivals <span className="text-ink">{snoozeLabel(parsed, now)}</span>. Press Enter.
            </>
          ) : (
            'Quillpost cannot read that time. Try "tomorrow 14:00" or "in 2 days".'
          )}
        </p>
      ) : (
        <ul className="mt-2" role="listbox" aria-label="Snooze until">
          {presets.map((preset, i) => (
            <li
              key={preset.label}
              role="option"
              aria-selected={i === highlight}
              className={`flex cursor-pointer items-center justify-between rounded-md px-2 py-1.5 text-sm ${
                i === highlight ? "bg-surface text-ink" : "text-muted"
              }`}
              onMouseEnter={() => setHighlight(i)}
              onClick={() => pick(preset.at)}
            >
              <span>{preset.label}</span>
              <span className="tabular-nums">{snoozeLabel(preset.at, now)}</span>
            </li>
          ))}
        </ul>
      )}
    </Overlay>
  );
}
