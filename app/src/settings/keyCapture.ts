// What a key press does while a shortcut waits for its new keys.
import { bindingFromEvent, formatBinding, type KeyEventLike } from "../core/keymap";

export type CaptureStep =
  // A modifier alone: keep waiting.
  | { kind: "wait" }
  // Escape: stop waiting, change nothing.
  | { kind: "cancel" }
  // A key that keeps its fixed job: stop waiting and say so.
  | { kind: "refuse"; message: string }
  | { kind: "bind"; binding: string };

// Keys the screen reserves for moving through filters and confirming.
const fixedBindings = new Set(["Tab", "shift+Tab", "Enter"]);

export function captureStep(event: KeyEventLike, mac?: boolean): CaptureStep {
  if (event.key === "Escape") return { kind: "cancel" };
  const binding = bindingFromEvent(event, mac);
  if (binding === null) return { kind: "wait" };
  if (fixedBindings.has(binding))
    return { kind: "refuse", message: `${formatBinding(binding, mac)} is fixed and can't be used for a shortcut.` };
  return { kind: "bind", binding };
}

// The note after a binding was taken from another shortcut. The promise that
// the other shortcut has no key left is only made when it is true.
export function movedMessage(binding: string, fromLabel: string, keysLeft: number, mac?: boolean): string {
  const moved = `${formatBinding(binding, mac)} moved here from "${fromLabel}"`;
  return keysLeft === 0 ? `${moved}, which now has no key.` : `${moved}.`;
}
