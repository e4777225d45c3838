// @vitest-environment jsdom
import { afterEach, expect, test, vi } from "vitest";
import { installFakeShell, type FakeShell } from "./fakeShell";
import { inDesktopShell, invokeShell, listenShellEvent, notInShell } from ".";

let shell: FakeShell | undefined;
afterEach(() => {
  shell?.remove();
  shell = undefined;
});

test("outside the shell nothing is invoked and listening hears nothing", async () => {
  expect(inDesktopShell()).toBe(false);
  await expect(invokeShell("date_formats")).rejects.toBe(notInShell);
  const stop = listenShellEvent("update-status", () => {});
  stop();
});

test("a command resolves with its result and rejects with the shell's error text", async () => {
  shell = installFakeShell({
    "plugin:app|version": () => "0.5.0",
    reminder_join: () => {
      throw "not a web link";
    },
  });
  expect(inDesktopShell()).toBe(true);
  await expect(invokeShell("plugin:app|version")).resolves.toBe("0.5.0");
  await expect(invokeShell("reminder_join", { url: "ftp://x" })).rejects.toBe("not a web link");
  expect(shell.invoke).toHaveBeenLastCalledWith("reminder_join", { url: "ftp://x" });
});

test("an event's payload reaches the handler until it stops listening", async () => {
  shell = installFakeShell({});
  const heard = vi.fn();
  const stop = listenShellEvent("tray-settings", heard);
  await vi.waitFor(() => expect(shell!.listening("tray-settings")).toBe(1));
  shell.emit("tray-settings", { page: "general" });
  expect(heard).toHaveBeenCalledWith({ page: "general" });
  stop();
  expect(shell.listening("tray-settings")).toBe(0);
});

test("stopping before listening is in place stops it as soon as it is", async () => {
  shell = installFakeShell({});
  const heard = vi.fn();
  const stop = listenShellEvent("update-status", heard);
  stop();
  await new Promise((r) => setTimeout(r, 20));
  expect(shell.listening("update-status")).toBe(0);
});
