// The keyboard-driven list of every command, with a free-text filter and a
// row that hands the typed text to mail search. Loaded on first use.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { Overlay } from "./Overlay";
import { paletteRows, shownActive, startsSection, stepActive, type PaletteCommand } from "./palette";

export type { PaletteCommand } from "./palette";

export interface CommandPaletteProps {
  commands: readonly PaletteCommand[];
  onClose: () => void;
  onSearch?: (query: string) => void;
}

export function CommandPalette({ commands, onClose, onSearch }: CommandPaletteProps) {
  const [query, setQuery] = useState("");
  const [active, setActive] = useState(0);
  const rows = paletteRows(commands, query, onSearch);
  const current = shownActive(active, rows.length);
  const listRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const row = listRef.current?.querySelector<HTMLElement>(`[data-row="${current}"]`);
    row?.scrollIntoView?.({ block: "nearest" });
  }, [current, query]);

  const run = (command: PaletteCommand) => {
    command.run();
    onClose();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      setActive(stepActive(active, event.key === "ArrowDown" ? 1 : -1, rows.length));
    } else if (event.key === "Enter") {
      event.preventDefault();
      const command = rows[current];
      if (command) run(command);
    }
  };

  return (
    <Overlay
      onClose={onClose}
      label="Command palette"
      panelClassName="flex max-h-[60vh] w-full max-w-[32rem] flex-col overflow-hidden rounded-xl border border-line bg-elevated shadow-2xl"
    >
      <input
        data-autofocus=""
        className="w-full shrink-0 border-b border-line bg-transparent px-4 py-3 text-[14px] text-ink outline-none placeholder:text-muted"
        placeholder="Type a command or search…"
        value={query}
        onChange={(e) => {
          setQuery(e.target.value);
          setActive(0);
        }}
        onKeyDown={onKeyDown}
      />
      <div ref={listRef} className="min-h-0 flex-1 overflow-y-auto p-1.5">
        {rows.length === 0 ? (
          <p className="py-8 text-center text-[13px] text-muted">No matching commands</p>
        ) : (
          rows.map((command, index) => (
            <div key={command.id}>
              {startsSection(rows, index) && (
                <div className="px-2.5 pt-2 pb-1 text-micro font-medium tracking-wider text-muted uppercase">
                  {command.section}
                </div>
              )}
              <button
                type="button"
                tabIndex={-1}
                data-row={index}
                aria-current={index === current ? "true" : undefined}
                className={`flex w-full items-center gap-3 rounded-md px-2.5 py-1.5 text-left text-[13px] ${
                  index === current ? "bg-surface text-ink" : "text-muted"
                }`}
                onMouseMove={() => {
                  if (index !== current) setActive(index);
                }}
                onClick={() => run(command)}
              >
                <span className="min-w-0 flex-1 truncate">{command.label}</span>
                {command.hint ? (
                  <kbd className="shrink-0 rounded border border-line bg-surface px-1.5 py-0.5 font-mono text-[11px] leading-none text-muted">
                    {command.hint}
                  </kbd>
                ) : null}
              </button>
            </div>
          ))
        )}
      </div>
    </Overlay>
  );
}

export default CommandPalette;
