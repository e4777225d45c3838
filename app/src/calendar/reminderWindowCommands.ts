// The reminder window's shell commands, each with its way out when the shell
// cannot do it.
import { invokeShell } from "../core/shell";

export type ReminderWindowCommand = "close_reminder" | "reminder_open_app";

// Closes the page's own window itself when the shell cannot.
export function reminderWindowCommand(command: ReminderWindowCommand): void {
  invokeShell(command).catch(() => window.close());
}

function isWebLink(url: string): boolean {
  try {
    const { protocol } = new URL(url);
    return protocol === "https:" || protocol === "http:";
  } catch {
    return false;
  }
}

// Hands the meeting link to the shell; when the shell cannot, the page opens
// a web link itself (never another scheme) and closes the card.
export function joinFromReminder(url: string, onClose: () => void): void {
  invokeShell("reminder_join", { url }).catch(() => {
    if (isWebLink(url)) window.open(url, "_blank", "noopener,noreferrer");
    onClose();
  });
}

export function stepBackFromReminder(): void {
  invokeShell("reminder_step_back").catch(() => {});
}
