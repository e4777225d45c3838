// Key caps: the small boxes the shortcut sheet and the keymap editor draw keys in.
import { bindingKeyCaps } from "./keymap";

export function KeyCap({ children }: { children: string }) {
  return (
    <kbd className="inline-flex h-5 min-w-6 items-center justify-center rounded border border-line bg-surface px-1 font-mono text-xs leading-none text-muted">
      {children}
    </kbd>
  );
}

// One cap per key text, side by side.
export function KeyCapRow({ keys }: { keys: readonly string[] }) {
  return (
    <span className="inline-flex items-center gap-1">
      {keys.map((key, i) => (
        <KeyCap key={i}>{key}</KeyCap>
      ))}
    </span>
  );
}

// The caps of each binding, separated by "or"; "No key" for none.
export function ShortcutBindings({ bindings }: { bindings: readonly string[] }) {
  if (bindings.length === 0) return <span className="text-xs text-muted">No key</span>;
  return (
    <span className="inline-flex flex-wrap items-center justify-end gap-1.5">
      {bindings.map((binding, i) => (
        <span key={binding} className="inline-flex items-center gap-1.5">
          {i > 0 && <span className="text-xs text-muted">or</span>}
          <KeyCapRow keys={bindingKeyCaps(binding)} />
        </span>
      ))}
    </span>
  );
}
