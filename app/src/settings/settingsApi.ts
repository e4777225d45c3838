// The settings pages' requests: mail settings to the sidecar, start at login,
// presence and the notification settings to the shell (inside it only).
import { sidecar } from "../core/sidecar";
import { invokeShell } from "../core/shell";

export interface MailSettings {
  readOnArchive: boolean;
}

export function mailSettings(): Promise<MailSettings> {
  return sidecar.call<MailSettings>("mail.settings", {});
}

// Answers the settings now in force.
export function setMailSettings(change: Partial<MailSettings>): Promise<MailSettings> {
  return sidecar.call<MailSettings>("mail.setSettings", change);
}

export function loginItemEnabled(): Promise<boolean> {
  return invokeShell<boolean>("login_item_enabled");
}

// Answers the state now in force.
export function setLoginItem(on: boolean): Promise<boolean> {
  return invokeShell<boolean>("set_login_item", { on });
}

export type PresenceMode = "dock" | "menubar" | "both";

export function getPresence(): Promise<PresenceMode> {
  return invokeShell<PresenceMode>("get_presence");
}

export function setPresence(show: PresenceMode): Promise<PresenceMode> {
  return invokeShell<PresenceMode>("set_presence", { show });
}

// Asks the system to show its notification settings; the answer does not matter.
export function openNotificationSettings(): void {
  invokeShell("open_notification_settings").catch(() => {});
}
