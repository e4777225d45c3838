// The Shortcuts page: the user's key map. A shortcut gets new keys by being
// clicked and then pressed; while it waits, every key press of the window is
// its own, so nothing of the mail screen behind it fires.
import { useEffect, useState } from "react";
import { RotateCcw } from "lucide-react";
import { IconButton } from "../core/IconButton";
import { KeyCapRow, ShortcutBindings } from "../core/KeyCaps";
import {
  bindingsFor,
  fixedShortcuts,
  isMac,
  isRebound,
  rebindShortcut,
  resetAllShortcuts,
  resetShortcut,
  shortcutTable,
  useKeymapVersion,
  type ShortcutGroup,
} from "../core/keymap";
import { Card, Row, SectionHeading, SmallButton } from "./blocks";
import { captureStep, movedMessage } from "./keyCapture";

const groups: readonly ShortcutGroup[] = ["Navigate", "Email"];

const yourKeysHelp = isMac
  ? "Click a shortcut and press the new keys. Esc cancels. Keys without ⌘ or ⌃ don't fire while you type."
  : "Click a shortcut and press the new keys. Esc cancels. Keys without Ctrl or Super don't fire while you type.";

function labelOf(id: string): string {
  return shortcutTable.find((def) => def.id === id)?.label ?? id;
}

function GroupHeading({ children }: { children: string }) {
  return <h3 className="mt-6 px-1 text-[11px] font-semibold tracking-wide text-muted uppercase">{children}</h3>;
}

export function ShortcutSettings() {
  useKeymapVersion();
  const [waiting, setWaiting] = useState<string | null>(null);
  const [message, setMessage] = useState<string | null>(null);

  useEffect(() => {
    if (waiting === null) return;
    const onKey = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopImmediatePropagation();
      const step = captureStep(event);
      if (step.kind === "wait") return;
      setWaiting(null);
      if (step.kind === "refuse") setMessage(step.message);
      if (step.kind === "bind") {
        const from = rebindShortcut(waiting, step.binding);
        setMessage(from === null ? null : movedMessage(step.binding, labelOf(from), bindingsFor(from).length));
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [waiting]);

  const press = (id: string) => {
    setMessage(null);
    setWaiting((current) => (current === id ? null : id));
  };

  return (
    <>
      <SectionHeading id="shortcuts">Shortcuts</SectionHeading>
      <Card>
        <Row
          label="Your keys"
          help={yourKeysHelp}
          control={
            <SmallButton
              onClick={() => {
                resetAllShortcuts();
                setMessage(null);
              }}
            >
              Restore defaults
            </SmallButton>
          }
        />
        {message !== null && <p className="px-4 pb-3 text-xs text-muted">{message}</p>}
      </Card>
      {groups.map((group) => (
        <section key={group} aria-label={group}>
          <GroupHeading>{group}</GroupHeading>
          <Card>
            {shortcutTable
              .filter((def) => def.group === group)
              .map((def) => (
                <Row
                  key={def.id}
                  label={def.label}
                  control={
                    <>
                      {isRebound(def.id) && (
                        <IconButton
                          label="Back to the default keys"
                          ariaLabel={`Reset ${def.label} to its default keys`}
                          icon={RotateCcw}
                          onClick={() => resetShortcut(def.id)}
                        />
                      )}
                      <button
                        type="button"
                        aria-label={`Change the keys for ${def.label}`}
                        aria-pressed={waiting === def.id}
                        className={`min-w-24 rounded-md border px-2 py-1 text-right ${
                          waiting === def.id ? "border-accent" : "border-transparent hover:border-line"
                        }`}
                        onClick={() => press(def.id)}
                        onBlur={() => setWaiting((current) => (current === def.id ? null : current))}
                      >
                        {waiting === def.id ? (
                          <span className="text-xs text-accent">Press keys…</span>
                        ) : (
                          <ShortcutBindings bindings={bindingsFor(def.id)} />
                        )}
                      </button>
                    </>
                  }
                />
              ))}
          </Card>
        </section>
      ))}
      <GroupHeading>Fixed</GroupHeading>
      <Card>
        {fixedShortcuts.map((fixed) => (
          <Row key={fixed.label} label={fixed.label} control={<KeyCapRow keys={fixed.keys} />} />
        ))}
      </Card>
    </>
  );
}
