// The reminder window's shell commands, each with its way out when the shell
// cannot do it.
import { invokeShell } from "../core/shell";
import { openExternalLink } from "../reader/links";

export type ReminderWindowCommand = "close_reminder" | "reminder_open_app";

// Closes the page's own window itself when the shell cannot.
export function reminderWindowCommand(command: ReminderWindowCommand): void {
  invokeShell(command).catch(() => window.close());
}

// Hands the meeting link to the shell; when the shell cannot (or the window
// may not ask it), the page opens the link itself and closes the card.
export function joinFromReminder(url: string, onClose: () => void): void {
  invokeShell("reminder_join", { url }).catch(() => {
    openExternalLink(url);
    onClose();
  });
}

export function stepBackFromReminder(): void {
  invokeShell("reminder_step_back").catch(() => {});
}
