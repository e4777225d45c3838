import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { installFakeShell, type FakeShell } from "../core/shell/fakeShell";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const { sidecar: realSidecar } = await import("../core/sidecar");
const sidecar = realSidecar as unknown as FakeSidecar;
const { GeneralPage } = await import("./GeneralPage");

let shell: FakeShell | undefined;

beforeEach(() => {
  localStorage.clear();
  sidecar.methods = {};
  sidecar.calls.length = 0;
  sidecar.answer({ "mail.settings": () => ({ readOnArchive: false }) });
  sidecar.setConn("connected");
});

afterEach(() => {
  cleanup();
  shell?.remove();
  shell = undefined;
  expect(sidecar.unexpected).toEqual([]);
  sidecar.unexpected.length = 0;
});

const row = (label: string) => screen.getByText(label).closest<HTMLElement>("[data-settings-row]")!;

test("outside the desktop shell: no start-at-login switch, no presence row, and the version row has What's new alone", async () => {
  render(<GeneralPage />);
  const login = row("Start at login");
  expect(within(login).getByText("Only the installed Quillpost app can open at login.")).toBeTruthy();
  expect(within(login).queryByRole("switch")).toBeNull();
  expect(screen.queryByText("Show Quillpost in")).toBeNull();
  const version = row("Version");
  expect(within(version).getByText("The installed app shows its version and checks for updates.")).toBeTruthy();
  expect(within(version).getAllByRole("button").map((b) => b.textContent)).toEqual(["What's new"]);
  await screen.findByRole("switch", { name: "Mark as read when archived" });
});

test("What's new asks the page to open the release notes", () => {
  const opened = vi.fn();
  window.addEventListener("quillpost:whats-new", opened);
  render(<GeneralPage />);
  fireEvent.click(screen.getByRole("button", { name: "What's new" }));
  window.removeEventListener("quillpost:whats-new", opened);
  expect(opened).toHaveBeenCalledTimes(1);
});

test("mark as read when archived shows no switch before the answer, then follows each answer", async () => {
  sidecar.answer({
    "mail.settings": () => ({ readOnArchive: true }),
    "mail.setSettings": (p) => ({ readOnArchive: p?.readOnArchive }),
  });
  render(<GeneralPage />);
  expect(within(row("Mark as read when archived")).queryByRole("switch")).toBeNull();
  const toggle = await screen.findByRole("switch", { name: "Mark as read when archived" });
  expect(toggle.getAttribute("aria-checked")).toBe("true");
  fireEvent.click(toggle);
  expect(toggle.getAttribute("aria-checked")).toBe("false");
  await waitFor(() => expect(sidecar.calls.at(-1)).toEqual({ method: "mail.setSettings", params: { readOnArchive: false } }));
});

test("a refused change turns the switch back and says why; the next change clears the message", async () => {
  let refuse = true;
  sidecar.answer({
    "mail.setSettings": (p) => {
      if (refuse) throw new Error("the mail store is read-only");
      return { readOnArchive: p?.readOnArchive };
    },
  });
  render(<GeneralPage />);
  const toggle = await screen.findByRole("switch", { name: "Mark as read when archived" });
  fireEvent.click(toggle);
  expect(await screen.findByText("The setting was not saved: the mail store is read-only")).toBeTruthy();
  expect(toggle.getAttribute("aria-checked")).toBe("false");
  refuse = false;
  fireEvent.click(toggle);
  expect(screen.queryByRole("alert")).toBeNull();
  await waitFor(() => expect(toggle.getAttribute("aria-checked")).toBe("true"));
});

test("a failed read of the mail settings shows the switch off without a message", async () => {
  sidecar.answer({
    "mail.settings": () => {
      throw new Error("store busy");
    },
  });
  render(<GeneralPage />);
  const toggle = await screen.findByRole("switch", { name: "Mark as read when archived" });
  expect(toggle.getAttribute("aria-checked")).toBe("false");
  expect(screen.queryByRole("alert")).toBeNull();
});

test("inside the shell start at login reads and writes the login item, and names a refusal", async () => {
  let enabled = false;
  let refuse = false;
  shell = installFakeShell({
    login_item_enabled: () => enabled,
    set_login_item: (args) => {
      if (refuse) throw new Error("the autostart folder is read-only");
      enabled = args.on === true;
      return enabled;
    },
    update_status: () => ({ kind: "package", state: "idle", current: "1.4.0" }),
  });
  render(<GeneralPage />);
  const toggle = await screen.findByRole("switch", { name: "Start at login" });
  expect(screen.getByText("Opens hidden at login and starts fetching.")).toBeTruthy();
  fireEvent.click(toggle);
  await waitFor(() => expect(toggle.getAttribute("aria-checked")).toBe("true"));
  refuse = true;
  fireEvent.click(toggle);
  expect(await screen.findByText("macOS did not take the change: the autostart folder is read-only")).toBeTruthy();
  expect(toggle.getAttribute("aria-checked")).toBe("true");
});

test("the version row follows the update checker: Download for a newer package, then Check for updates", async () => {
  shell = installFakeShell({
    login_item_enabled: () => false,
    update_status: () => ({
      kind: "package",
      state: "available",
      current: "1.4.0",
      version: "1.5.0",
      downloadUrl: "https://quillpost.example/quillpost_1.5.0_amd64.deb",
    }),
    update_check: () => ({ kind: "package", state: "checking", current: "1.4.0" }),
  });
  render(<GeneralPage />);
  const version = await waitFor(() => row("Quillpost 1.4.0"));
  expect(within(version).getByText("Version 1.5.0 is out. Install the new .deb over this one.")).toBeTruthy();
  const download = within(version).getByRole("link", { name: "Download" });
  expect(download.getAttribute("href")).toBe("https://quillpost.example/quillpost_1.5.0_amd64.deb");

  act(() => shell!.emit("update-status", { kind: "package", state: "idle", current: "1.4.0" }));
  fireEvent.click(within(row("Quillpost 1.4.0")).getByRole("button", { name: "Check for updates" }));
  await waitFor(() => expect(shell!.invoke).toHaveBeenCalledWith("update_check", {}));
  act(() => shell!.emit("update-status", { kind: "package", state: "checking", current: "1.4.0" }));
  expect(screen.getByText("Checking for a new version…")).toBeTruthy();
  expect(screen.getByRole<HTMLButtonElement>("button", { name: "Check for updates" }).disabled).toBe(true);

  act(() => shell!.emit("update-status", { kind: "dev", state: "idle", current: "0.0.0-dev" }));
  expect(screen.getByText("Development builds skip update checks.")).toBeTruthy();
  expect(screen.queryByRole("button", { name: "Check for updates" })).toBeNull();
});
