import { act, cleanup, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import type { AccountInfo } from "../core/sidecar";
import { installFakeShell, type FakeShell } from "../core/shell/fakeShell";

// The permission is remembered for the page's life: each test loads the
// modules afresh, as a new page would.
type Page = typeof import("./NotificationSettings");
let NotificationSettings: Page["NotificationSettings"];
let shell: FakeShell | undefined;

// Each test loads the page and, on first use, the shell's modules afresh,
// which takes its time on a busy machine.
configure({ asyncUtilTimeout: 15_000 });

beforeEach(async () => {
  vi.resetModules();
  localStorage.clear();
  ({ NotificationSettings } = await import("./NotificationSettings"));
});

afterEach(() => {
  cleanup();
  shell?.remove();
  shell = undefined;
});

const accounts: AccountInfo[] = [
  { id: 1, email: "maya@example.org", provider: "gmail" },
  { id: 2, email: "maya@studio.example", provider: "imap" },
];

const row = (label: string) => screen.getByText(label).closest<HTMLElement>("[data-settings-row]")!;
const unmuted = "New mail and woken snoozes, while Quillpost is hidden or behind another window.";
const muted = "No notifications. New mail waits in the inbox.";

function shellWith(granted: () => boolean, request: () => string = () => "granted") {
  shell = installFakeShell({
    "plugin:notification|is_permission_granted": granted,
    "plugin:notification|request_permission": request,
    set_dock_dot: () => null,
    set_tray_unread: () => null,
    "plugin:window|set_badge_count": () => null,
    open_notification_settings: () => {
      throw new Error("unsupported");
    },
  });
}

test("outside the desktop shell only the installed-app note shows", async () => {
  render(<NotificationSettings accounts={accounts} />);
  expect(await screen.findByText("Only the installed Quillpost app can post notifications.")).toBeTruthy();
  expect(screen.getAllByText(/./, { selector: "[data-settings-row] .truncate" }).map((e) => e.textContent)).toEqual([
    "New mail",
  ]);
});

test("not yet allowed: Allow asks and the answer replaces the row", async () => {
  shellWith(() => false, () => "granted");
  render(<NotificationSettings accounts={accounts} />);
  const ask = await screen.findByRole("button", { name: "Allow" });
  expect(screen.getByText("Notifications are not allowed yet")).toBeTruthy();
  fireEvent.click(ask);
  await waitFor(() => expect(screen.queryByText("Notifications are not allowed yet")).toBeNull());
  expect(screen.queryByText("Notifications are turned off in macOS")).toBeNull();
});

test("refused: the row offers the system's settings, whose failure leaves the page as it is", async () => {
  shellWith(() => false, () => "denied");
  render(<NotificationSettings accounts={accounts} />);
  fireEvent.click(await screen.findByRole("button", { name: "Allow" }));
  const open = await screen.findByRole("button", { name: "Open System Settings" });
  expect(screen.getByText("Quillpost can't show any until you allow them in System Settings.")).toBeTruthy();
  fireEvent.click(open);
  await waitFor(() => expect(shell!.invoke).toHaveBeenCalledWith("open_notification_settings", {}));
  expect(screen.getByText("Notifications are turned off in macOS")).toBeTruthy();
});

test("a right granted elsewhere shows when the window gains focus again", async () => {
  let granted = false;
  shellWith(() => granted);
  render(<NotificationSettings accounts={accounts} />);
  expect(await screen.findByText("Notifications are not allowed yet")).toBeTruthy();
  granted = true;
  act(() => {
    window.dispatchEvent(new Event("focus"));
  });
  await waitFor(() => expect(screen.queryByText("Notifications are not allowed yet")).toBeNull());
});

test("muting one of two accounts changes only that account's help and stores it", async () => {
  shellWith(() => true);
  render(<NotificationSettings accounts={accounts} />);
  const second = await screen.findByRole("switch", { name: "Notifications for maya@studio.example" });
  fireEvent.click(second);
  expect(within(row("maya@studio.example")).getByText(muted)).toBeTruthy();
  expect(within(row("maya@example.org")).getByText(unmuted)).toBeTruthy();
  expect(localStorage.getItem("quillpost.notifyMuted")).toBe("[2]");
  fireEvent.click(second);
  expect(within(row("maya@studio.example")).getByText(unmuted)).toBeTruthy();
  expect(localStorage.getItem("quillpost.notifyMuted")).toBe("[]");
});

test("away from the Mac a stored dot shows the count switch on; off then on stores the number", async () => {
  localStorage.setItem("quillpost.dockBadge", "dot");
  shellWith(() => true);
  render(<NotificationSettings accounts={accounts} />);
  const badge = await screen.findByRole("switch", { name: "Unread count on the app icon" });
  expect(badge.getAttribute("aria-checked")).toBe("true");
  expect(screen.getByText("The number of unread inbox messages, on docks that show counts (Ubuntu, KDE).")).toBeTruthy();
  fireEvent.click(badge);
  expect(badge.getAttribute("aria-checked")).toBe("false");
  expect(localStorage.getItem("quillpost.dockBadge")).toBe("0");
  fireEvent.click(badge);
  expect(localStorage.getItem("quillpost.dockBadge")).toBe("1");
  expect(screen.queryByText("Manage notifications in System Settings")).toBeNull();
});
