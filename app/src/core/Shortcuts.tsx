// The sheet that lists every shortcut with its keys as they are when it opens.
// Loaded on first use.
import { useState } from "react";
import { Overlay } from "./Overlay";
import { KeyCapRow, ShortcutBindings } from "./KeyCaps";
import { bindingsFor, fixedShortcuts, shortcutTable, type ShortcutGroup } from "./keymap";

export type SheetRow = { label: string; bindings: readonly string[] } | { label: string; keys: readonly string[] };

export interface SheetGroup {
  title: string;
  rows: SheetRow[];
}

export function shortcutSheetGroups(): SheetGroup[] {
  const rebindable = (group: ShortcutGroup): SheetGroup => ({
    title: group,
    rows: shortcutTable.filter((def) => def.group === group).map((def) => ({ label: def.label, bindings: bindingsFor(def.id) })),
  });
  return [
    rebindable("Navigate"),
    rebindable("Email"),
    { title: "Fixed", rows: fixedShortcuts.map((f) => ({ label: f.label, keys: f.keys })) },
    {
      title: "In search",
      rows: [
        { label: "Accept the suggestion", keys: ["Tab"] },
        { label: "Next suggestion", keys: ["§"] },
      ],
    },
  ];
}

export function Shortcuts({ onClose }: { onClose: () => void }) {
  const [groups] = useState(shortcutSheetGroups);
  return (
    <Overlay
      onClose={onClose}
      label="Keyboard shortcuts"
      top="center"
      panelClassName="flex max-h-[calc(100vh-3rem)] w-full max-w-[28rem] flex-col overflow-hidden rounded-xl border border-line bg-elevated shadow-2xl"
    >
      <div className="flex shrink-0 items-center justify-between border-b border-line px-5 py-3.5">
        <h2 className="text-[15px] font-semibold text-ink">Keyboard shortcuts</h2>
        <button
          type="button"
          className="inline-flex h-6 min-w-6 items-center justify-center rounded border border-line bg-surface px-1.5 font-mono text-xs text-muted hover:text-ink"
          onClick={onClose}
        >
          Esc
        </button>
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto px-5 pt-2 pb-5">
        {groups.map((group) => (
          <section key={group.title} className="mt-3">
            <h3 className="mb-1 text-micro font-medium tracking-wider text-muted uppercase">{group.title}</h3>
            {group.rows.map((row) => (
              <div key={row.label} className="flex items-center justify-between gap-4 py-1.5 text-[13px] text-ink">
                <span className="min-w-0">{row.label}</span>
                {"bindings" in row ? <ShortcutBindings bindings={row.bindings} /> : <KeyCapRow keys={row.keys} />}
              </div>
            ))}
          </section>
        ))}
      </div>
    </Overlay>
  );
}

export default Shortcuts;
