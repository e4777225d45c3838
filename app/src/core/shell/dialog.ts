// The shell's native dialogs, loaded on first use.
import { bridgeInvoke } from "./bridge";

// Resolves to the chosen path, or null when the user cancelled.
export function save(options: { title?: string; defaultPath?: string } = {}): Promise<string | null> {
  return bridgeInvoke<string | null>("plugin:dialog|save", { options });
}

export function message(text: string, options: { title?: string; kind?: "info" | "warning" | "error" } = {}): Promise<boolean> {
  return bridgeInvoke<boolean>("plugin:dialog|message", { message: text, ...options });
}
