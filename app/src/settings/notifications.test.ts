// @vitest-environment jsdom
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { installFakeShell, type FakeShell } from "../core/shell/fakeShell";

// The remembered permission lives for the page's life: each test loads the
// module afresh, as a new page would.
type Notifications = typeof import("./notifications");
let n: Notifications;
let shell: FakeShell | undefined;

beforeEach(async () => {
  vi.resetModules();
  localStorage.clear();
  n = await import("./notifications");
});

afterEach(() => {
  shell?.remove();
  shell = undefined;
});

test.each([
  ["[1,\"2\",3]", [1, 3]],
  ["not json", []],
  ["{\"1\":true}", []],
  [null, []],
])("the muted store %j mutes %j", (stored, muted) => {
  if (stored !== null) localStorage.setItem("quillpost.notifyMuted", stored);
  expect([...n.mutedNotificationAccounts()]).toEqual(muted);
});

test("muting and unmuting writes the whole set back as a JSON array", () => {
  localStorage.setItem("quillpost.notifyMuted", "[4]");
  n.setAccountNotifications(7, false);
  n.setAccountNotifications(4, true);
  n.setAccountNotifications(9, false);
  expect(localStorage.getItem("quillpost.notifyMuted")).toBe("[7,9]");
});

test("outside the desktop shell every permission is unsupported and nothing is sent", async () => {
  expect(await n.notificationPermission(true)).toBe("unsupported");
  expect(await n.requestNotificationPermission()).toBe("unsupported");
  expect(await n.sendDesktopNotification({ title: "t", body: "b" })).toBe(false);
});

test("a refused request sticks as denied, also when forced, until permission is granted", async () => {
  let granted = false;
  shell = installFakeShell({
    "plugin:notification|is_permission_granted": () => granted,
    "plugin:notification|request_permission": () => "denied",
    "plugin:notification|notify": () => null,
  });
  expect(await n.notificationPermission()).toBe("unasked");
  expect(await n.requestNotificationPermission()).toBe("denied");
  expect(await n.notificationPermission(true)).toBe("denied");
  expect(await n.sendDesktopNotification({ title: "t", body: "b" })).toBe(false);
  granted = true;
  expect(await n.notificationPermission(true)).toBe("granted");
  expect(await n.sendDesktopNotification({ title: "t", body: "b" })).toBe(true);
  expect(shell.invoke).toHaveBeenCalledWith("plugin:notification|notify", { options: { title: "t", body: "b" } });
});

test("the first notification asks for the permission; granted, it is not asked again", async () => {
  let granted = false;
  shell = installFakeShell({
    "plugin:notification|is_permission_granted": () => granted,
    "plugin:notification|request_permission": () => {
      granted = true;
      return "granted";
    },
    "plugin:notification|notify": () => null,
  });
  expect(await n.sendDesktopNotification({ title: "a", body: "b" })).toBe(true);
  expect(await n.requestNotificationPermission()).toBe("granted");
  const asked = shell.invoke.mock.calls.filter(([cmd]) => cmd === "plugin:notification|request_permission");
  expect(asked).toHaveLength(1);
});

test("a failing notification interface reads as unsupported and a failed send as false", async () => {
  shell = installFakeShell({
    "plugin:notification|is_permission_granted": () => {
      throw new Error("no bus");
    },
    "plugin:notification|request_permission": () => {
      throw new Error("no bus");
    },
  });
  expect(await n.notificationPermission()).toBe("unsupported");
  expect(await n.requestNotificationPermission()).toBe("unsupported");
  shell.remove();
  shell = installFakeShell({
    "plugin:notification|is_permission_granted": () => true,
    "plugin:notification|notify": () => {
      throw new Error("refused");
    },
  });
  expect(await n.notificationPermission(true)).toBe("granted");
  expect(await n.sendDesktopNotification({ title: "a", body: "b" })).toBe(false);
});
