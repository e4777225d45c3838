// The building blocks every settings page is made of: cards of rows, the
// switch, the segmented choice, the small button, the page heading and the
// error line under a card's rows.
import type { ReactNode } from "react";
import { Radio, RadioGroup, Switch } from "@headlessui/react";
import { X } from "lucide-react";
import { IconButton } from "../core/IconButton";

export function Card({ children }: { children?: ReactNode }) {
  return (
    <div className="my-3 rounded-[10px] border border-line bg-surface [&>*+*:not([role=alert])]:border-t [&>*+*]:border-line">
      {children}
    </div>
  );
}

export interface RowRemove {
  label: string;
  onClick: () => void;
}

export interface RowProps {
  label: ReactNode;
  help?: ReactNode;
  control?: ReactNode;
  // A remove button in a third column, or "space" to keep that column empty.
  remove?: RowRemove | "space";
  indent?: boolean;
}

export function Row({ label, help, control, remove, indent = false }: RowProps) {
  const columns = remove ? "grid-cols-[minmax(0,1fr)_auto_1.75rem]" : "grid-cols-[minmax(0,1fr)_auto]";
  return (
    <div
      data-settings-row=""
      className={`grid ${columns} items-center gap-x-4 py-3 pr-4 hover:bg-hover/40 ${indent ? "pl-10" : "pl-4"}`}
    >
      <div className="min-w-0">
        <div className="truncate text-sm text-ink">{label}</div>
        {help !== undefined && help !== null && help !== "" && <div className="mt-0.5 text-xs text-muted">{help}</div>}
      </div>
      <div className="flex items-center justify-end gap-2">{control}</div>
      {remove && (
        <div className="flex justify-end">
          {remove !== "space" && <IconButton label={remove.label} icon={X} onClick={remove.onClick} />}
        </div>
      )}
    </div>
  );
}

export interface SettingSwitchProps {
  checked: boolean;
  onChange: (on: boolean) => void;
  label: string;
}

export function SettingSwitch({ checked, onChange, label }: SettingSwitchProps) {
  return (
    <Switch
      checked={checked}
      onChange={onChange}
      aria-label={label}
      className="group relative inline-flex h-5 w-9 shrink-0 items-center rounded-full bg-line transition-colors focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-accent data-checked:bg-accent"
    >
      <span
        aria-hidden
        className="size-4 translate-x-0.5 rounded-full bg-white shadow transition-transform group-data-checked:translate-x-[18px]"
      />
    </Switch>
  );
}

export interface SegmentedOption<T extends string> {
  value: T;
  label: string;
  icon?: ReactNode;
}

export interface SegmentedChoiceProps<T extends string> {
  label: string;
  options: readonly SegmentedOption<T>[];
  // null marks no segment.
  value: T | null;
  onChange: (value: T) => void;
}

export function SegmentedChoice<T extends string>({ label, options, value, onChange }: SegmentedChoiceProps<T>) {
  return (
    <RadioGroup
      value={value}
      onChange={(next: T | null) => {
        if (next !== null) onChange(next);
      }}
      aria-label={label}
      className="inline-flex shrink-0 rounded-lg bg-hover p-0.5"
    >
      {options.map((option) => (
        <Radio
          key={option.value}
          value={option.value}
          aria-label={option.label}
          className="flex cursor-default items-center gap-1.5 rounded-md px-2.5 py-1 text-xs text-muted outline-none data-checked:bg-elevated data-checked:text-ink data-checked:shadow-sm data-focus:outline-2 data-focus:outline-accent"
        >
          {option.icon}
          {option.label}
        </Radio>
      ))}
    </RadioGroup>
  );
}

export interface SmallButtonProps {
  onClick: () => void;
  disabled?: boolean;
  children?: ReactNode;
}

export const smallButtonClass =
  "inline-flex shrink-0 items-center gap-1.5 rounded-md border border-line bg-[color-mix(in_oklab,var(--color-ink)_6%,transparent)] px-2.5 py-1 text-xs text-ink hover:bg-hover focus-visible:outline-2 focus-visible:outline-accent disabled:cursor-wait disabled:opacity-60";

export function SmallButton({ onClick, disabled = false, children }: SmallButtonProps) {
  return (
    <button type="button" className={smallButtonClass} disabled={disabled} onClick={onClick}>
      {children}
    </button>
  );
}

export function SectionHeading({ id, children }: { id: string; children?: ReactNode }) {
  return (
    <h2 id={`settings-${id}`} className="mb-1 text-base font-semibold text-ink [&:not(:first-child)]:mt-10">
      {children}
    </h2>
  );
}

// A card's failure, on one small red line under its rows.
export function ErrorLine({ error }: { error: string | null }) {
  if (!error) return null;
  return (
    <p role="alert" className="px-4 py-2 text-xs text-danger">
      {error}
    </p>
  );
}
