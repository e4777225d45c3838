// The reminder choices of an event: one choice, or a list of them with
// "Add reminder" up to the provider's limit.
import { Plus, X } from "lucide-react";
import { IconButton } from "../core/IconButton";
import { SelectField } from "./EventFields";
import { cleanReminders, nextReminder, reminderChoices, reminderLabel } from "./reminders";

// Minutes, null for no reminder, or undefined for the calendar's usual one.
export type ReminderValue = number | null | undefined;

export interface ReminderSelectProps {
  value: ReminderValue;
  onChange: (value: ReminderValue) => void;
  usual?: boolean;
  none?: boolean;
  disabled?: boolean;
}

export function ReminderSelect({ value, onChange, usual = false, none = true, disabled = false }: ReminderSelectProps) {
  const offsets: number[] = [...reminderChoices];
  if (typeof value === "number" && !offsets.includes(value)) {
    offsets.push(value);
    offsets.sort((a, b) => a - b);
  }
  const selected = value === undefined ? "usual" : value === null ? "none" : String(value);
  return (
    <SelectField
      aria-label="Reminder"
      value={selected}
      disabled={disabled}
      onChange={(e) => {
        const v = e.target.value;
        onChange(v === "usual" ? undefined : v === "none" ? null : Number(v));
      }}
    >
      {usual && <option value="usual">The calendar's usual reminder</option>}
      {none && <option value="none">No reminder</option>}
      {offsets.map((m) => (
        <option key={m} value={String(m)}>
          {reminderLabel(m)}
        </option>
      ))}
    </SelectField>
  );
}

export interface ReminderListProps {
  // Absent: the calendar's usual reminder; empty: none.
  value: readonly number[] | undefined;
  onChange: (value: number[] | undefined) => void;
  max: number;
  usual?: boolean;
  disabled?: boolean;
}

export function ReminderList({ value, onChange, max, usual = false, disabled = false }: ReminderListProps) {
  if (!value || value.length === 0) {
    return (
      <ReminderSelect
        value={value === undefined ? undefined : null}
        usual={usual}
        disabled={disabled}
        onChange={(v) => onChange(v === undefined ? undefined : v === null ? [] : [v])}
      />
    );
  }
  const add = nextReminder(value);
  return (
    <div className="flex flex-col gap-0.5">
      {value.map((offset, index) => (
        <div key={`${offset}-${index}`} className="group flex items-center gap-1">
          <ReminderSelect
            value={offset}
            none={false}
            usual={usual}
            disabled={disabled}
            onChange={(v) => {
              if (v === undefined) onChange(undefined);
              else if (v !== null) onChange(cleanReminders(value.map((m, i) => (i === index ? v : m))));
            }}
          />
          <IconButton
            size="sm"
            label="Remove reminder"
            icon={X}
            disabled={disabled}
            className="opacity-0 group-focus-within:opacity-100 group-hover:opacity-100"
            onClick={() => onChange(cleanReminders(value.filter((_, i) => i !== index)))}
          />
        </div>
      ))}
      {value.length < max && (
        <button
          type="button"
          disabled={disabled}
          onClick={() => add !== undefined && onChange(cleanReminders([...value, add]))}
          className="flex w-fit items-center gap-1 rounded-md px-2 py-1 text-xs text-muted hover:bg-hover hover:text-ink disabled:opacity-40"
        >
          <Plus size={13} aria-hidden />
          Add reminder
        </button>
      )}
    </div>
  );
}
