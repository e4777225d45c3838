import { afterEach, expect, test, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { installFakeShell, type FakeShell } from "../../core/shell/fakeShell";
import type { Mailbox } from "../model/Mailbox";
import { SettingsControl, useSettingsHost } from "./useSettingsHost";

let shell: FakeShell | undefined;
afterEach(() => {
  shell?.remove();
  shell = undefined;
});

const box = { onViewChange: () => () => {} } as unknown as Mailbox;

test("inside the shell the tray's Settings… opens them, until the screen goes", async () => {
  shell = installFakeShell({});
  const { result, unmount } = renderHook(() => useSettingsHost(box, false));
  await vi.waitFor(() => expect(shell!.listening("tray-settings")).toBe(1));
  act(() => shell!.emit("tray-settings", null));
  expect(result.current.store.getState()).toEqual({ open: true, page: null });
  unmount();
  expect(shell.listening("tray-settings")).toBe(0);
});

test("a screen gone before the subscription completes leaves no listener behind", async () => {
  shell = installFakeShell({});
  const { unmount } = renderHook(() => useSettingsHost(box, false));
  unmount();
  await new Promise((done) => setTimeout(done, 20));
  expect(shell.listening("tray-settings")).toBe(0);
});

test("Settings opened over the week bring it back when they close, once", () => {
  const control = new SettingsControl();
  const comeBack = vi.fn();
  control.openSettingsOver(comeBack);
  expect(control.open).toBe(true);
  control.toggleSettings();
  expect(comeBack).toHaveBeenCalledTimes(1);
  // Opened the usual way afterwards, closing them goes back to the mail.
  control.openSettings();
  control.closeSettings();
  control.closeSettings();
  expect(comeBack).toHaveBeenCalledTimes(1);
});
