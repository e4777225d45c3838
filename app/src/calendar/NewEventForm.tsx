// The new-event form of the day panel and the week view. It keeps nothing of
// its own: every change goes out as a whole new draft.
import { useEffect, useRef, type KeyboardEvent } from "react";
import { Bell, CalendarDays, Clock, MapPin, Repeat, TextAlignStart, Users, Video, X } from "lucide-react";
import { IconButton } from "../core/IconButton";
import type { EventDraft } from "./drafts";
import { DateTimeFields, RepeatSelect } from "./DateTimeFields";
import { BusySelect, DetailRow, fieldLook, NotesField, PanelHeader, SelectField, TextField } from "./EventFields";
import { PeoplePicker } from "./PeoplePicker";
import { ReminderList } from "./ReminderFields";
import { maxReminders } from "./reminders";

// One of the user's accounts as the calendar views offer them.
export interface AccountChoice {
  id: number;
  label: string;
}

export interface NewEventFormProps {
  draft: EventDraft;
  onChange: (draft: EventDraft) => void;
  onSave: () => void;
  onCancel: () => void;
  // The accounts whose calendars are ready, in order.
  accountIds: readonly number[];
  accounts: readonly AccountChoice[];
  providers: ReadonlyMap<number, string>;
  // Address → display name, for the people chips.
  names?: Map<string, string>;
  error?: string | null;
  dock?: { docked: boolean; toggle: () => void };
}

function Divider() {
  return <div className="my-1 border-t border-line" />;
}

export function accountChoiceLabel(accounts: readonly AccountChoice[], id: number): string {
  return accounts.find((a) => a.id === id)?.label ?? String(id);
}

export function NewEventForm(props: NewEventFormProps) {
  const { draft, onChange, onSave, onCancel, accountIds, accounts, providers, names, error, dock } = props;
  const title = useRef<HTMLInputElement>(null);
  useEffect(() => title.current?.focus(), []);
  const provider = providers.get(draft.accountId);
  const google = provider === "gmail";
  const callTyped = (draft.callUrl ?? "").trim() !== "";

  const set = (change: Partial<EventDraft>) => onChange({ ...draft, ...change });
  const setAccount = (accountId: number) => {
    const next: EventDraft = { ...draft, accountId, meet: providers.get(accountId) === "gmail" ? draft.meet : false };
    if (next.reminders) next.reminders = next.reminders.slice(0, maxReminders(providers.get(accountId)));
    onChange(next);
  };

  const onKeyDown = (e: KeyboardEvent) => {
    // The form's keys are its own: none reaches the page's shortcuts.
    e.stopPropagation();
    const target = e.target as HTMLElement;
    if (e.key === "Enter" && target.tagName !== "TEXTAREA" && target.tagName !== "BUTTON") {
      e.preventDefault();
      onSave();
    } else if (e.key === "Escape") {
      e.preventDefault();
      onCancel();
    }
  };

  return (
    <section aria-label="New event" className="flex flex-col gap-1 px-3 pt-2" onKeyDown={onKeyDown}>
      <PanelHeader label="New event" dock={dock} onClose={onCancel} />
      <input
        ref={title}
        type="text"
        value={draft.title}
        placeholder="Title"
        aria-label="Title"
        onChange={(e) => set({ title: e.target.value })}
        className={`${fieldLook} w-full text-base font-medium`}
      />
      <DetailRow icon={Clock} top>
        <DateTimeFields draft={draft} onChange={onChange} />
      </DetailRow>
      <DetailRow icon={Repeat}>
        <RepeatSelect draft={draft} onChange={onChange} />
      </DetailRow>
      <DetailRow icon={Video}>
        {google && draft.meet ? (
          <div className="flex items-center gap-1 px-2 text-[13px] text-ink">
            <span className="min-w-0 flex-1">Google Meet link, made on save</span>
            <IconButton size="sm" label="Leave out the Meet link" icon={X} onClick={() => set({ meet: false })} />
          </div>
        ) : (
          <div className="flex flex-col items-start gap-0.5">
            {google && !callTyped && (
              <button
                type="button"
                onClick={() => set({ meet: true })}
                className="rounded-md px-2 py-1 text-[13px] font-medium text-accent hover:bg-hover"
              >
                Add Google Meet
              </button>
            )}
            <TextField
              value={draft.callUrl ?? ""}
              onChange={(callUrl) => set({ callUrl })}
              placeholder={google ? "or paste a call link" : "Add a video call link"}
            />
          </div>
        )}
      </DetailRow>
      <Divider />
      <DetailRow icon={Users} top>
        <PeoplePicker people={draft.people} onChange={(people) => set({ people })} names={names} className="px-2 py-1" />
      </DetailRow>
      <DetailRow icon={MapPin}>
        <TextField value={draft.location ?? ""} onChange={(location) => set({ location })} placeholder="Add location" />
      </DetailRow>
      <DetailRow icon={TextAlignStart} top>
        <NotesField value={draft.notes ?? ""} onChange={(notes) => set({ notes })} />
      </DetailRow>
      <Divider />
      <DetailRow icon={CalendarDays}>
        {accountIds.length > 1 ? (
          <SelectField aria-label="Calendar" value={String(draft.accountId)} onChange={(e) => setAccount(Number(e.target.value))}>
            {accountIds.map((id) => (
              <option key={id} value={String(id)}>
                {accountChoiceLabel(accounts, id)}
              </option>
            ))}
          </SelectField>
        ) : (
          <p className="truncate px-2 py-1 text-[13px] text-ink">{accountChoiceLabel(accounts, draft.accountId)}</p>
        )}
      </DetailRow>
      <div className="pl-8">
        <BusySelect value={draft.busy ?? true} onChange={(busy) => set({ busy })} />
      </div>
      <DetailRow icon={Bell} top>
        <ReminderList
          value={draft.reminders}
          usual
          max={maxReminders(provider)}
          onChange={(reminders) => {
            const next = { ...draft };
            if (reminders === undefined) delete next.reminders;
            else next.reminders = reminders;
            onChange(next);
          }}
        />
      </DetailRow>
      {error && <p className="px-2 text-[13px] text-danger">{error}</p>}
      <div className="sticky bottom-0 -mx-3 mt-1 flex items-center gap-2 border-t border-line bg-[inherit] px-3 py-2">
        <button
          type="button"
          onClick={onSave}
          className="rounded-md bg-accent px-3 py-1.5 text-[13px] font-medium text-accent-ink hover:opacity-90"
        >
          {draft.people.length > 0 ? "Save and invite" : "Save"}
        </button>
        <button type="button" onClick={onCancel} className="rounded-md px-3 py-1.5 text-[13px] text-muted hover:bg-hover hover:text-ink">
          Cancel
        </button>
      </div>
    </section>
  );
}
