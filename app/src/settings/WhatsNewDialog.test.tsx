import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, expect, test } from "vitest";
import { seenVersionStore } from "../core/preferences";
import { installFakeShell, type FakeShell } from "../core/shell/fakeShell";
import { WhatsNewDialog } from "./WhatsNewDialog";
import { openWhatsNew, showEvent } from "./whatsNew";

let shell: FakeShell | undefined;

beforeEach(() => {
  localStorage.clear();
  seenVersionStore.reload();
});

afterEach(() => {
  cleanup();
  shell?.remove();
  shell = undefined;
});

function runningVersion(version: string) {
  shell = installFakeShell({ "plugin:app|version": () => version });
}

const page = () => screen.queryByRole("dialog", { name: "What's new" });
const current = () => screen.getByRole("navigation", { name: "Versions" }).querySelector('[aria-current="true"]')?.textContent;

test("opens on its window event, takes the focus and closes on Escape, giving the focus back", async () => {
  render(
    <>
      <button type="button">Before</button>
      <WhatsNewDialog />
    </>,
  );
  const before = screen.getByRole("button", { name: "Before" });
  before.focus();
  expect(page()).toBeNull();
  act(() => openWhatsNew());
  const dialog = await screen.findByRole("dialog", { name: "What's new" });
  await waitFor(() => expect(dialog.contains(document.activeElement)).toBe(true));
  fireEvent.keyDown(document.activeElement!, { key: "Escape" });
  await waitFor(() => expect(page()).toBeNull());
  await waitFor(() => expect(document.activeElement).toBe(before));
  expect(localStorage.getItem("quillpost.seenVersion")).toBeNull();
});

test("after an update it opens by itself on the unseen versions, and not again once closed", async () => {
  runningVersion("0.5.0");
  localStorage.setItem("quillpost.seenVersion", "0.3.0");
  const { unmount } = render(<WhatsNewDialog />);
  expect(await screen.findByRole("heading", { name: "Quillpost 0.5.0" })).toBeTruthy();
  expect(screen.getByText("New since you last looked")).toBeTruthy();
  expect(screen.getAllByRole("img", { name: "new" })).toHaveLength(2);
  expect(current()).toMatch(/^0\.5\.0/);
  expect(screen.getByRole("button", { name: /^0\.1\.0/ })).toBeTruthy();
  fireEvent.click(screen.getByRole("button", { name: /Close what's new|Back to mail/ }));
  expect(page()).toBeNull();
  expect(localStorage.getItem("quillpost.seenVersion")).toBe("0.5.0");
  unmount();
  render(<WhatsNewDialog />);
  await waitFor(() => expect(shell!.invoke).toHaveBeenCalledTimes(2));
  expect(page()).toBeNull();
});

test.each([
  ["nothing seen: only the running version's entry is new", "0.5.0", null, true, null],
  ["a downgrade stays closed and keeps what was seen", "0.4.0", "0.5.0", false, "0.5.0"],
  ["a running version without an entry, nothing newer: seen at once", "0.4.7", "0.4.0", false, "0.4.7"],
  ["the same version stays closed", "0.5.0", "0.5.0", false, "0.5.0"],
])("%s", async (_, running, seen, opens, stored) => {
  runningVersion(running);
  if (seen) localStorage.setItem("quillpost.seenVersion", seen);
  render(<WhatsNewDialog />);
  if (opens) {
    expect(await screen.findByRole("heading", { name: `Quillpost ${running}` })).toBeTruthy();
    expect(screen.getAllByRole("img", { name: "new" })).toHaveLength(1);
  } else {
    await waitFor(() => expect(shell!.invoke).toHaveBeenCalledWith("plugin:app|version", {}));
    await act(async () => {});
    expect(page()).toBeNull();
  }
  expect(localStorage.getItem("quillpost.seenVersion")).toBe(stored);
});

test("while open it takes every key but Tab: arrows move between versions, others go nowhere", async () => {
  const heard: string[] = [];
  const listener = (e: KeyboardEvent) => heard.push(e.key);
  window.addEventListener("keydown", listener);
  render(<WhatsNewDialog />);
  act(() => openWhatsNew());
  await screen.findByRole("dialog", { name: "What's new" });
  const press = (key: string) => fireEvent.keyDown(document.activeElement ?? document.body, { key });
  press("ArrowUp");
  expect(current()).toMatch(/^0\.5\.0/);
  press("ArrowDown");
  press("ArrowRight");
  expect(current()).toMatch(/^0\.3\.0/);
  press("ArrowLeft");
  expect(current()).toMatch(/^0\.4\.0/);
  for (let i = 0; i < 9; i++) press("ArrowDown");
  expect(current()).toMatch(/^0\.1\.0/);
  expect(screen.getByText("The first version of Quillpost.")).toBeTruthy();
  press("j");
  press("Tab");
  expect(heard).toEqual(["Tab"]);
  window.removeEventListener("keydown", listener);
});

test("Show me closes the page, marks the version seen and sends the item's target", async () => {
  runningVersion("0.5.0");
  localStorage.setItem("quillpost.seenVersion", "0.4.0");
  const targets: unknown[] = [];
  const onShow = (e: Event) => targets.push((e as CustomEvent).detail);
  window.addEventListener(showEvent, onShow);
  render(<WhatsNewDialog />);
  await screen.findByRole("heading", { name: "Quillpost 0.5.0" });
  fireEvent.click(screen.getAllByRole("button", { name: "Show me" })[0]);
  expect(page()).toBeNull();
  expect(targets).toEqual(["settings/accounts"]);
  expect(localStorage.getItem("quillpost.seenVersion")).toBe("0.5.0");
  window.removeEventListener(showEvent, onShow);
});
