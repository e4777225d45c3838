// The Notifications page: whether desktop notifications may show, new-mail
// notices per account, and the unread badge of the application icon.
import { useEffect, useState } from "react";
import type { AccountInfo } from "../core/sidecar";
import { isMac } from "../core/keymap";
import type { DockBadge } from "../core/preferences";
import { dockBadgeMode, setDockBadgeMode } from "../mailbox/unreadBadge";
import { Card, Row, SegmentedChoice, SettingSwitch, SmallButton } from "./blocks";
import {
  mutedNotificationAccounts,
  notificationPermission,
  requestNotificationPermission,
  setAccountNotifications,
  type NotificationPermission,
} from "./notifications";
import { openNotificationSettings } from "./settingsApi";

const badgeOptions: { value: DockBadge; label: string }[] = [
  { value: "count", label: "Number" },
  { value: "dot", label: "Dot" },
  { value: "off", label: "Off" },
];

const dockBadgeHelp: Record<DockBadge, string> = {
  count: "The red badge with the number of unread messages in the inbox.",
  dot: "A red badge with a dot while the inbox has unread mail, without the number.",
  off: "The Dock icon stays plain.",
};

// The permission, read when built and again, bypassing the remembered value,
// each time the window gains focus (a right granted in the system's settings
// shows on return).
function usePermission(): [NotificationPermission | null, (p: NotificationPermission) => void] {
  const [permission, setPermission] = useState<NotificationPermission | null>(null);
  useEffect(() => {
    let live = true;
    const read = (fresh: boolean) => {
      notificationPermission(fresh).then(
        (answer) => live && setPermission(answer),
        () => {},
      );
    };
    read(false);
    const onFocus = () => read(true);
    window.addEventListener("focus", onFocus);
    return () => {
      live = false;
      window.removeEventListener("focus", onFocus);
    };
  }, []);
  return [permission, setPermission];
}

function PermissionRow({
  permission,
  onAnswer,
}: {
  permission: NotificationPermission | null;
  onAnswer: (p: NotificationPermission) => void;
}) {
  if (permission === "denied") {
    return (
      <Row
        label="Notifications are turned off in macOS"
        help="Quillpost can't show any until you allow them in System Settings."
        control={<SmallButton onClick={openNotificationSettings}>Open System Settings</SmallButton>}
      />
    );
  }
  if (permission === "unasked") {
    return (
      <Row
        label="Notifications are not allowed yet"
        help="macOS asks once. Allow them to hear about new mail while Quillpost is in the background."
        control={
          <SmallButton onClick={() => void requestNotificationPermission().then(onAnswer, () => {})}>Allow</SmallButton>
        }
      />
    );
  }
  return null;
}

function BadgeRow() {
  const [mode, setMode] = useState<DockBadge>(dockBadgeMode);
  const change = (next: DockBadge) => {
    setDockBadgeMode(next);
    setMode(next);
  };
  if (isMac) {
    return (
      <Row
        label="Unread badge on the Dock icon"
        help={dockBadgeHelp[mode]}
        control={<SegmentedChoice label="Unread badge on the Dock icon" options={badgeOptions} value={mode} onChange={change} />}
      />
    );
  }
  // No dot here: a stored "dot" shows as on, and switching on stores "count".
  return (
    <Row
      label="Unread count on the app icon"
      help="The number of unread inbox messages, on docks that show counts (Ubuntu, KDE)."
      control={
        <SettingSwitch
          checked={mode !== "off"}
          onChange={(on) => change(on ? "count" : "off")}
          label="Unread count on the app icon"
        />
      }
    />
  );
}

export function NotificationSettings({ accounts }: { accounts: readonly AccountInfo[] }) {
  const [permission, setPermission] = usePermission();
  const [muted, setMuted] = useState<Set<number>>(mutedNotificationAccounts);

  if (permission === "unsupported") {
    return (
      <Card>
        <Row label="New mail" help="Only the installed Quillpost app can post notifications." />
      </Card>
    );
  }
  const toggle = (accountId: number, on: boolean) => {
    setAccountNotifications(accountId, on);
    setMuted(mutedNotificationAccounts());
  };
  return (
    <Card>
      <PermissionRow permission={permission} onAnswer={setPermission} />
      {accounts.map((account) => {
        const on = !muted.has(account.id);
        return (
          <Row
            key={account.id}
            label={account.email}
            help={
              on
                ? "New mail and woken snoozes, while Quillpost is hidden or behind another window."
                : "No notifications. New mail waits in the inbox."
            }
            control={
              <SettingSwitch
                checked={on}
                onChange={(next) => toggle(account.id, next)}
                label={`Notifications for ${account.email}`}
              />
            }
          />
        );
      })}
      <BadgeRow />
      {isMac && (
        <Row
          label="Manage notifications in System Settings"
          help="Banner or alert style, sounds, lock screen and Focus."
          control={<SmallButton onClick={openNotificationSettings}>Open</SmallButton>}
        />
      )}
    </Card>
  );
}
