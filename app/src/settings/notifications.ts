// The page's desktop notifications: whether the program is in the background,
// the permission (read, remembered and asked for), sending one, and the
// accounts whose mail is not notified. Every failure here is silent.
import { inDesktopShell, loadShellNotification } from "../core/shell";
import { notifyMutedStore, numberList, readStoredJson } from "../core/preferences";

export interface NotificationText {
  title: string;
  body: string;
}

export type NotificationPermission = "unsupported" | "granted" | "denied" | "unasked";

export function appInBackground(): boolean {
  return document.visibilityState === "hidden" || !document.hasFocus();
}

// Read from storage at each call, so another window's change counts at once.
export function mutedNotificationAccounts(): Set<number> {
  return new Set(numberList(readStoredJson(notifyMutedStore.key)));
}

export function setAccountNotifications(accountId: number, on: boolean): void {
  const muted = mutedNotificationAccounts();
  if (on) muted.delete(accountId);
  else muted.add(accountId);
  notifyMutedStore.set([...muted]);
}

// The shell's notification interface, loaded once and shared.
let api: ReturnType<typeof loadShellNotification> | null = null;
export function loadNotificationApi(): ReturnType<typeof loadShellNotification> {
  api ??= loadShellNotification();
  return api;
}

// The last known permission, for the page's life.
let remembered: NotificationPermission | null = null;

export async function notificationPermission(fresh = false): Promise<NotificationPermission> {
  if (!inDesktopShell()) return "unsupported";
  if (remembered !== null && !fresh) return remembered;
  let answer: NotificationPermission;
  try {
    const granted = await (await loadNotificationApi()).isPermissionGranted();
    answer = granted ? "granted" : remembered === "denied" ? "denied" : "unasked";
  } catch {
    answer = "unsupported";
  }
  remembered = answer;
  return answer;
}

export async function requestNotificationPermission(): Promise<NotificationPermission> {
  if (!inDesktopShell()) return "unsupported";
  if ((await notificationPermission()) === "granted") return "granted";
  let answer: NotificationPermission;
  try {
    answer = (await (await loadNotificationApi()).requestPermission()) === "granted" ? "granted" : "denied";
  } catch {
    answer = "unsupported";
  }
  remembered = answer;
  return answer;
}

// True when the notification was handed to the shell.
export async function sendDesktopNotification(text: NotificationText): Promise<boolean> {
  if ((await requestNotificationPermission()) !== "granted") return false;
  try {
    await (await loadNotificationApi()).sendNotification({ title: text.title, body: text.body });
    return true;
  } catch {
    return false;
  }
}
