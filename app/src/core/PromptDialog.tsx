// The one small question dialog: a title, an optional explanation, up to two
// text fields and a confirm button. Created with a config and discarded on
// close, so every prompt starts from its config.
import { useState, type FocusEvent, type KeyboardEvent } from "react";
import { Description, Dialog, DialogBackdrop, DialogPanel, DialogTitle } from "@headlessui/react";

export interface PromptConfig {
  title: string;
  description?: string;
  // The main field; absent for a plain confirmation.
  input?: {
    label?: string;
    initialValue?: string;
    placeholder?: string;
    // Offered by the field's native completion list.
    suggestions?: string[];
  };
  // A second field shown above the main one.
  extra?: {
    label?: string;
    initialValue?: string;
    // This field, not the main one, takes the focus on open.
    focus?: boolean;
  };
  confirmLabel: string;
  danger?: boolean;
  // Both values trimmed of surrounding white space.
  onConfirm: (value: string, extra: string) => void;
}

export interface PromptDialogProps {
  config: PromptConfig;
  onClose: () => void;
}

// A plain confirmation may always confirm; a prompt needs a main text that is not blank.
export function promptMayConfirm(config: PromptConfig, value: string): boolean {
  return !config.input || value.trim() !== "";
}

const selectAll = (event: FocusEvent<HTMLInputElement>) => event.currentTarget.select();

export function PromptDialog({ config, onClose }: PromptDialogProps) {
  const { input, extra } = config;
  const [value, setValue] = useState(input?.initialValue ?? "");
  const [extraValue, setExtraValue] = useState(extra?.initialValue ?? "");
  const mayConfirm = promptMayConfirm(config, value);
  const focusExtra = Boolean(extra?.focus);

  const confirm = () => {
    if (!mayConfirm) return;
    config.onConfirm(value.trim(), extraValue.trim());
    onClose();
  };
  const confirmOnEnter = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== "Enter") return;
    event.preventDefault();
    confirm();
  };
  const autofocus = (on: boolean) => (on ? { "data-autofocus": "" } : {});

  return (
    <Dialog open onClose={onClose} className="relative z-60">
      <DialogBackdrop className="anim-overlay-in fixed inset-0 bg-black/40" />
      <div className="fixed inset-0 flex items-start justify-center px-6 pt-[18vh]">
        <DialogPanel className="anim-overlay-in w-full max-w-[24rem] rounded-xl border border-line bg-elevated p-5 text-ink shadow-2xl">
          <DialogTitle className="text-[15px] font-semibold">{config.title}</DialogTitle>
          {config.description ? (
            <Description className="mt-1.5 text-[13px] leading-relaxed text-muted">{config.description}</Description>
          ) : null}
          {extra && (
            <label className="mt-4 block">
              {extra.label && <span className="mb-1 block text-xs text-muted">{extra.label}</span>}
              <input
                type="text"
                className="field w-full px-2.5 py-1.5 text-sm"
                value={extraValue}
                onChange={(e) => setExtraValue(e.target.value)}
                onFocus={selectAll}
                onKeyDown={confirmOnEnter}
                {...autofocus(focusExtra)}
              />
            </label>
          )}
          {input && (
            <label className="mt-4 block">
              {input.label && <span className="mb-1 block text-xs text-muted">{input.label}</span>}
              <input
                type="text"
                className="field w-full px-2.5 py-1.5 text-sm"
                aria-label={input.label ? undefined : config.title}
                placeholder={input.placeholder}
                list={input.suggestions ? "dialog-suggestions" : undefined}
                value={value}
                onChange={(e) => setValue(e.target.value)}
                onFocus={selectAll}
                onKeyDown={confirmOnEnter}
                {...autofocus(!focusExtra)}
              />
              {input.suggestions && (
                <datalist id="dialog-suggestions">
                  {input.suggestions.map((s) => (
                    <option key={s} value={s} />
                  ))}
                </datalist>
              )}
            </label>
          )}
          <div className="mt-5 flex justify-end gap-2">
            <button
              type="button"
              className="rounded-md px-3 py-1.5 text-[13px] text-muted hover:bg-hover hover:text-ink"
              onClick={onClose}
            >
              Cancel
            </button>
            <button
              type="button"
              disabled={!mayConfirm}
              className={`rounded-md px-3 py-1.5 text-[13px] font-medium disabled:cursor-not-allowed disabled:opacity-40 ${
                config.danger ? "bg-danger text-canvas" : "bg-accent text-accent-ink"
              }`}
              onClick={confirm}
              {...autofocus(!input && !focusExtra)}
            >
              {config.confirmLabel}
            </button>
          </div>
        </DialogPanel>
      </div>
    </Dialog>
  );
}

// The prompt dialog as a module whose default export is the component, for
// hosts that load their dialogs through one lazy loader.
export const promptDialogModule = () => Promise.resolve({ default: PromptDialog });

export default PromptDialog;
