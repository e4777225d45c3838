// The unread count handed to the desktop shell: the tray's count, and the
// dock badge as a number or a dot. Page-wide, so it outlives the screen.
import { dockBadgeStore, type DockBadge } from "../core/preferences";
import { inDesktopShell, invokeShell, loadShellWindow } from "../core/shell";

let lastCount = 0;

export const dockBadgeMode = (): DockBadge => dockBadgeStore.get();

export function applyDockBadge(count: number): void {
  if (!inDesktopShell()) return;
  const mode = dockBadgeMode();
  const badge = mode === "count" && count > 0 ? count : null;
  loadShellWindow()
    .then((w) => w.setBadgeCount(badge))
    .catch(() => {});
  invokeShell("set_dock_dot", { on: mode === "dot" && count > 0 }).catch(() => {});
}

export function setUnreadCount(count: number): void {
  if (!inDesktopShell()) return;
  lastCount = count;
  applyDockBadge(count);
  invokeShell("set_tray_unread", { count }).catch(() => {});
}

export function setDockBadgeMode(mode: DockBadge): void {
  dockBadgeStore.set(mode);
  applyDockBadge(lastCount);
}

// The number of unread threads in the inbox list, over all accounts.
export function unreadInInbox(threads: readonly { unread: number }[]): number {
  let n = 0;
  for (const t of threads) if (t.unread === 1) n++;
  return n;
}
