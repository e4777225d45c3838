// The views section of the rail: categories with mail, the user's categories
// and the smart folders, and the form that makes a new view.
import { useRef, useState, type KeyboardEvent, type MouseEvent } from "react";
import { Plus } from "lucide-react";
import { folderIcon } from "./folderIcons";
import { IconPicker, iconPickerAnchor } from "./IconPicker";
import { InlineNameInput } from "./InlineNameInput";
import { RailButton } from "./RailButton";
import { useRailCompact } from "./railCompact";
import { railProps, type CategoryEntry, type SidebarModel, type SmartEntry } from "./sidebarModel";
import type { SmartFolderExample } from "./smartFolderExamples";
import type { NewView } from "./sidebarEdits";
import { SidebarSectionHeader } from "./SidebarSectionHeader";
import type { View } from "../views";

export interface NewViewForm extends NewView {
  example: SmartFolderExample;
}

export interface ViewsSectionProps {
  model: SidebarModel["views"];
  aiSort: boolean;
  folded: boolean;
  onToggleFold: () => void;
  onOpen: (view: View) => void;
  onDeleteCategory: (entry: CategoryEntry) => void;
  onCategoryMenu: (event: MouseEvent, entry: CategoryEntry) => void;
  onSmartMenu: (event: MouseEvent, entry: SmartEntry) => void;
  // The smart folder being renamed, with what to do with the new name.
  renaming: { id: string; onSubmit: (name: string) => Promise<void>; onCancel: () => void } | null;
  form: NewViewForm | null;
  onOpenForm: () => void;
  onFormChange: (form: NewViewForm) => void;
  onFormSubmit: () => void;
  onFormClose: () => void;
  headerHandle: object;
}

function FormIcon({ name }: { name: string }) {
  const Icon = folderIcon(name);
  return <Icon size={15} aria-hidden />;
}

function NewViewFormFields({
  form,
  onChange,
  onSubmit,
  onClose,
}: {
  form: NewViewForm;
  onChange: (form: NewViewForm) => void;
  onSubmit: () => void;
  onClose: () => void;
}) {
  const [pickerAt, setPickerAt] = useState<{ x: number; y: number } | null>(null);
  const iconButton = useRef<HTMLButtonElement>(null);
  const keys = (event: KeyboardEvent) => {
    if (event.key === "Enter") {
      event.preventDefault();
      onSubmit();
    } else if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      onClose();
    }
  };
  return (
    <div className="mx-1 mt-1 flex flex-col gap-1.5 rounded-lg border border-line bg-canvas/60 p-2">
      <div className="flex items-center gap-1.5">
        <button
          ref={iconButton}
          type="button"
          {...{ [iconPickerAnchor]: "" }}
          className="flex size-7 shrink-0 items-center justify-center rounded-md border border-line text-muted hover:bg-hover hover:text-ink"
          title="Choose an icon"
          aria-label="Choose an icon"
          onClick={() => {
            if (pickerAt) return setPickerAt(null);
            const box = iconButton.current!.getBoundingClientRect();
            setPickerAt({ x: box.left, y: box.bottom + 4 });
          }}
        >
          <FormIcon name={form.icon} />
        </button>
        <input
          className="field h-7 min-w-0 flex-1 px-2 text-[13px]"
          aria-label="View name"
          placeholder={form.example.name}
          value={form.name}
          autoFocus
          onChange={(event) => onChange({ ...form, name: event.target.value })}
          onKeyDown={keys}
        />
      </div>
      <input
        className="field h-7 w-full px-2 text-[13px]"
        aria-label="What belongs here"
        placeholder={`What belongs here? For example ${form.example.about}`}
        value={form.description}
        onChange={(event) => onChange({ ...form, description: event.target.value })}
        onKeyDown={keys}
      />
      <div className="flex justify-end gap-1.5">
        <button type="button" className="h-6 rounded-md px-2 text-xs text-muted hover:bg-hover hover:text-ink" onClick={onClose}>
          Cancel
        </button>
        <button type="button" className="h-6 rounded-md bg-accent px-2.5 text-xs font-medium text-accent-ink hover:opacity-90" onClick={onSubmit}>
          Create
        </button>
      </div>
      {pickerAt && (
        <IconPicker
          value={form.icon}
          at={pickerAt}
          onPick={(icon) => {
            onChange({ ...form, icon });
            setPickerAt(null);
          }}
          onClose={() => setPickerAt(null)}
        />
      )}
    </div>
  );
}

export function ViewsSection(props: ViewsSectionProps) {
  const compact = useRailCompact();
  const { model, folded } = props;
  const open = compact || !folded;
  return (
    <>
      {compact ? (
        <div className="mx-3 mb-2 h-px bg-line" aria-hidden />
      ) : (
        <div className="group flex items-center pr-1" {...props.headerHandle}>
          <SidebarSectionHeader label="Views" folded={folded} onToggle={props.onToggleFold} count={model.unread} />
          {props.aiSort && (
            <button
              type="button"
              className="flex size-5 shrink-0 items-center justify-center rounded text-muted opacity-0 group-hover:opacity-100 hover:bg-hover hover:text-ink focus-visible:opacity-100"
              title="New view"
              aria-label="New view"
              onClick={props.onOpenForm}
            >
              <Plus size={13} aria-hidden />
            </button>
          )}
        </div>
      )}
      {open && (
        <div className="flex flex-col gap-px">
          {model.builtIn.map((entry) => (
            <RailButton key={entry.key} {...railProps(entry)} onClick={() => props.onOpen(entry.view)} />
          ))}
          {model.custom.map((entry) => (
            <RailButton
              key={entry.key}
              {...railProps(entry)}
              onClick={() => props.onOpen(entry.view)}
              onDelete={() => props.onDeleteCategory(entry)}
              onContextMenu={(event) => props.onCategoryMenu(event, entry)}
            />
          ))}
          {model.smart.map((entry) =>
            props.renaming?.id === entry.smart.id && !compact ? (
              <InlineNameInput
                key={entry.key}
                label="View name"
                initial={entry.smart.name}
                onSubmit={props.renaming.onSubmit}
                onCancel={props.renaming.onCancel}
              />
            ) : (
              <RailButton
                key={entry.key}
                {...railProps(entry)}
                onClick={() => props.onOpen(entry.view)}
                onContextMenu={(event) => props.onSmartMenu(event, entry)}
              />
            ),
          )}
        </div>
      )}
      {props.form && !compact && (
        <NewViewFormFields form={props.form} onChange={props.onFormChange} onSubmit={props.onFormSubmit} onClose={props.onFormClose} />
      )}
    </>
  );
}
