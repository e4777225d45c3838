import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, expect, test } from "vitest";
import { installFakeShell, type FakeShell } from "../core/shell/fakeShell";
import { UpdateToast } from "./UpdateToast";

let shell: FakeShell | undefined;
afterEach(() => {
  cleanup();
  shell?.remove();
  shell = undefined;
});

const ready = (version: string) => ({ kind: "package", state: "ready", version, downloadUrl: null });

test("outside the desktop shell the prompt never shows", () => {
  render(<UpdateToast />);
  expect(screen.queryByRole("status")).toBeNull();
});

test("Later puts off one version; another version shows again, and so does a new page", async () => {
  shell = installFakeShell({ update_status: () => ready("1.2.0") });
  const { unmount } = render(<UpdateToast />);
  expect(await screen.findByText("Quillpost 1.2.0 is ready. Restart to update.")).toBeTruthy();
  fireEvent.click(screen.getByRole("button", { name: "Later" }));
  expect(screen.queryByRole("status")).toBeNull();
  act(() => shell!.emit("update-status", ready("1.2.0")));
  expect(screen.queryByRole("status")).toBeNull();
  act(() => shell!.emit("update-status", ready("1.2.1")));
  expect(screen.getByText("Quillpost 1.2.1 is ready. Restart to update.")).toBeTruthy();
  unmount();
  render(<UpdateToast />);
  expect(await screen.findByText("Quillpost 1.2.0 is ready. Restart to update.")).toBeTruthy();
});

test("two quick presses on Restart restart once; a failed restart can be tried again", async () => {
  let fail = true;
  shell = installFakeShell({
    update_status: () => ready("2.0.0"),
    update_restart: () => {
      if (fail) throw new Error("install failed");
      return null;
    },
  });
  render(<UpdateToast />);
  const restart = await screen.findByRole("button", { name: "Restart" });
  fireEvent.click(restart);
  fireEvent.click(restart);
  const restarts = () => shell!.invoke.mock.calls.filter(([cmd]) => cmd === "update_restart").length;
  await waitFor(() => expect(screen.getByRole("button", { name: "Restart" })).toHaveProperty("disabled", false));
  expect(restarts()).toBe(1);
  fail = false;
  fireEvent.click(screen.getByRole("button", { name: "Restart" }));
  await waitFor(() => expect(screen.getByRole("button", { name: "Restarting…" })).toHaveProperty("disabled", true));
  expect(restarts()).toBe(2);
});

test("an available version shows its Download link, and only with one; other states hide the prompt", async () => {
  shell = installFakeShell({
    update_status: () => ({ kind: "package", state: "available", version: "0.6.0", downloadUrl: null }),
  });
  render(<UpdateToast />);
  await waitFor(() => expect(shell!.invoke).toHaveBeenCalledWith("update_status", {}));
  expect(screen.queryByRole("status")).toBeNull();
  const url = "https://quillpost.example/download/0.6.0";
  act(() => shell!.emit("update-status", { kind: "package", state: "available", version: "0.6.0", downloadUrl: url }));
  expect(screen.getByText("Quillpost 0.6.0 is available.")).toBeTruthy();
  expect(screen.getByRole("link", { name: "Download" }).getAttribute("href")).toBe(url);
  act(() => shell!.emit("update-status", { kind: "package", state: "error", version: "0.6.0", error: "offline" }));
  expect(screen.queryByRole("status")).toBeNull();
});

test("the status is asked only once the page listens, and an event that comes first wins over the answer", async () => {
  let answer: (status: unknown) => void = () => {};
  shell = installFakeShell({
    update_status: () => {
      expect(shell!.listening("update-status")).toBe(1);
      return new Promise((resolve) => (answer = resolve));
    },
  });
  render(<UpdateToast />);
  await waitFor(() => expect(shell!.invoke).toHaveBeenCalledWith("update_status", {}));
  act(() => shell!.emit("update-status", ready("3.0.1")));
  await act(async () => answer(ready("3.0.0")));
  expect(screen.getByText("Quillpost 3.0.1 is ready. Restart to update.")).toBeTruthy();
  cleanup();
  await waitFor(() => expect(shell!.listening("update-status")).toBe(0));
});
