// The desktop notification of new mail: one per `mail` notice, only while the
// program is in the background, leaving out muted accounts. Never fails outward.
import type { MailPush } from "../core/sidecar";
import {
  appInBackground,
  mutedNotificationAccounts,
  sendDesktopNotification,
  type NotificationText,
} from "./notifications";

const orNoSubject = (subject: string | undefined) => subject || "(no subject)";

export function mailNotificationText(push: MailPush): NotificationText | null {
  if (push.count > 0) {
    const more = push.count > 1 ? ` and ${push.count - 1} more` : "";
    return { title: push.from || "New mail", body: orNoSubject(push.subject) + more };
  }
  if (push.woke > 0) {
    return {
      title: push.woke === 1 ? "A snoozed conversation is back" : `${push.woke} snoozed conversations are back`,
      body: "They are back at the top of Arrivals.",
    };
  }
  if (push.reminded) {
    return {
      title: "No reply yet",
      body: push.reminded === 1 ? orNoSubject(push.remindedSubject) : `${push.reminded} conversations you sent`,
    };
  }
  return null;
}

// The notice as far as it concerns accounts that still notify.
export function withoutMutedAccounts(push: MailPush, muted: ReadonlySet<number>): MailPush {
  if (muted.size === 0 || !push.items) return push;
  const items = push.items.filter((item) => !muted.has(item.accountId));
  const allMuted = push.items.length > 0 && items.length === 0;
  return {
    ...push,
    count: items.length,
    woke: allMuted ? 0 : push.woke,
    from: items[0]?.from ?? "",
    subject: items[0]?.subject ?? "",
    items,
  };
}

export function notifyNewMail(push: MailPush): void {
  const text = mailNotificationText(withoutMutedAccounts(push, mutedNotificationAccounts()));
  if (text && appInBackground()) void sendDesktopNotification(text).catch(() => {});
}
