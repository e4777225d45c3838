// One recipient field: its chips, the input for the next address, the
// suggestions under it, a chip's menu, and dragging chips between fields.
import { useState, type DragEvent, type KeyboardEvent, type ReactNode } from "react";
import { X } from "lucide-react";
import { ContextMenu, type ContextMenuItem } from "../core/ContextMenu";
import { splitNameAndAddress } from "../reader/addresses";
import { recipientDragType, recipientFieldLabels, recipientKinds, type RecipientKind } from "./recipients";
import type { RecipientsModel } from "./useRecipients";

export interface RecipientFieldProps {
  kind: RecipientKind;
  model: RecipientsModel;
  // The To row's "Cc" and "Bcc" buttons.
  trailing?: ReactNode;
}

// Drop target handlers for a field's row or a button that shows a field.
export function chipDropTarget(model: RecipientsModel, target: RecipientKind) {
  const accepts = () => model.drag.source !== null && model.drag.source.field !== target;
  return {
    onDragOver: (event: DragEvent) => {
      if (!accepts()) return;
      event.preventDefault();
      event.dataTransfer.dropEffect = "move";
      if (model.drag.target !== target) model.dragOver(target);
    },
    onDragLeave: (event: DragEvent) => {
      const next = event.relatedTarget;
      if (next instanceof Node && event.currentTarget.contains(next)) return;
      if (model.drag.target === target) model.dragOver(null);
    },
    onDrop: (event: DragEvent) => {
      const source = model.drag.source;
      if (!source) return;
      event.preventDefault();
      model.move(source.field, source.index, target);
      model.endDrag();
    },
  };
}

const highlightClass = "bg-accent/10 outline outline-1 outline-accent";

function copy(text: string): void {
  navigator.clipboard?.writeText(text).catch(() => {});
}

export function RecipientField({ kind, model, trailing }: RecipientFieldProps) {
  const field = model.fields[kind];
  const { suggestions } = model;
  const listShown = suggestions.active === kind && suggestions.list.length > 0;
  const [menu, setMenu] = useState<{ x: number; y: number; index: number } | null>(null);
  const label = recipientFieldLabels[kind];
  const listId = `recipient-suggestions-${kind}`;

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    const count = suggestions.list.length;
    if (event.key === "Enter" || event.key === ",") {
      event.preventDefault();
      model.commit(kind);
    } else if ((event.key === "ArrowDown" || event.key === "ArrowUp") && listShown) {
      event.preventDefault();
      const step = event.key === "ArrowDown" ? 1 : -1;
      model.highlight((suggestions.highlighted + step + count) % count);
    } else if (event.key === "Escape" && listShown) {
      event.stopPropagation();
      event.nativeEvent.stopImmediatePropagation();
      model.clearSuggestions();
    } else if (event.key === "Backspace" && field.draft === "" && field.chips.length > 0) {
      model.removeChip(kind, field.chips.length - 1);
    }
  };

  const menuItems = (index: number): ContextMenuItem[] => {
    const { name, email } = splitNameAndAddress(field.chips[index] ?? "");
    const items: ContextMenuItem[] = recipientKinds
      .filter((other) => other !== kind)
      .map((other) => ({ label: `Move to ${recipientFieldLabels[other]}`, onClick: () => model.move(kind, index, other) }));
    if (email) items.push({ label: `Copy ${email}`, onClick: () => copy(email) });
    if (name) items.push({ label: `Copy ${name}`, onClick: () => copy(name) });
    return items;
  };

  return (
    <div
      className={`relative flex min-h-9 items-center gap-3 rounded-md border-b border-line text-sm ${model.drag.target === kind ? highlightClass : ""}`}
      data-recipient-field={kind}
      {...chipDropTarget(model, kind)}
    >
      <label htmlFor={`recipient-input-${kind}`} className="w-14 shrink-0 text-muted">
        {label}
      </label>
      <div className="flex min-w-0 flex-1 flex-wrap items-center gap-1 py-1">
        {field.chips.map((chip, index) => {
          const { name, email } = splitNameAndAddress(chip);
          const shown = name || email;
          return (
            <span
              key={`${index}:${chip}`}
              draggable
              title={email}
              data-recipient-chip=""
              className="flex max-w-full min-w-0 cursor-grab items-center gap-0.5 rounded-full bg-hover py-0.5 pr-0.5 pl-2 text-[13px] text-ink"
              onDragStart={(event) => {
                model.startDrag(kind, index);
                event.dataTransfer.effectAllowed = "move";
                try {
                  event.dataTransfer.setData(recipientDragType, chip);
                } catch {
                  // The move works from the composer's own state.
                }
              }}
              onDragEnd={model.endDrag}
              onContextMenu={(event) => {
                event.preventDefault();
                setMenu({ x: event.clientX, y: event.clientY, index });
              }}
            >
              <span className="truncate">{shown}</span>
              <button
                type="button"
                title="Remove recipient"
                aria-label={`Remove ${shown}`}
                className="flex h-4 w-4 shrink-0 items-center justify-center rounded-full text-muted hover:bg-line hover:text-ink"
                onClick={() => model.removeChip(kind, index)}
              >
                <X size={11} aria-hidden />
              </button>
            </span>
          );
        })}
        <input
          id={`recipient-input-${kind}`}
          ref={model.inputs[kind]}
          className="h-7 min-w-24 flex-1 bg-transparent outline-none"
          value={field.draft}
          autoComplete="off"
          spellCheck={false}
          role="combobox"
          aria-label={label}
          aria-expanded={listShown}
          aria-controls={listShown ? listId : undefined}
          onChange={(event) => model.type(kind, event.target.value)}
          onKeyDown={onKeyDown}
          onFocus={() => model.focused(kind)}
          onBlur={model.blurred}
        />
      </div>
      {trailing}
      {listShown && (
        <ul
          id={listId}
          role="listbox"
          aria-label={`${label} suggestions`}
          className="absolute top-full left-14 z-30 mt-1 max-h-64 w-80 max-w-[calc(100%-3.5rem)] overflow-y-auto rounded-lg border border-line bg-elevated py-1 shadow-xl"
        >
          {suggestions.list.map((s, index) => (
            <li
              key={s.email}
              role="option"
              aria-selected={index === suggestions.highlighted}
              className={`cursor-default px-3 py-1.5 ${index === suggestions.highlighted ? "bg-hover" : ""}`}
              onMouseEnter={() => model.highlight(index)}
              onMouseDown={(event) => {
                event.preventDefault();
                model.pick(kind, s);
              }}
            >
              <div className="truncate text-[13px] text-ink">{s.name || s.email}</div>
              {s.name && <div className="truncate text-xs text-muted">{s.email}</div>}
            </li>
          ))}
        </ul>
      )}
      {menu && <ContextMenu x={menu.x} y={menu.y} items={menuItems(menu.index)} onClose={() => setMenu(null)} />}
    </div>
  );
}

export { highlightClass as dropHighlightClass };
