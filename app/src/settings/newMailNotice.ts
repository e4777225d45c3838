// The desktop notification of new mail: only while the window is hidden or
// unfocused, only inside the shell with permission; it never fails outward.
import { inDesktopShell, loadShellNotification } from "../core/shell";
import type { MailPush } from "../core/sidecar";

export function newMailText(push: MailPush): { title: string; body: string } | null {
  if (push.count > 0) {
    const more = push.count > 1 ? ` and ${push.count - 1} more` : "";
    return { title: push.from || "New mail", body: `${push.subject}${more}` };
  }
  if (push.woke > 0) return { title: "Back from snooze", body: push.woke === 1 ? "1 conversation" : `${push.woke} conversations` };
  return null;
}

export function notifyNewMail(push: MailPush): void {
  if (!inDesktopShell() || (document.visibilityState === "visible" && document.hasFocus())) return;
  const text = newMailText(push);
  if (!text) return;
  loadShellNotification()
    .then(async (n) => {
      if (await n.isPermissionGranted()) await n.sendNotification(text);
    })
    .catch(() => {});
}
