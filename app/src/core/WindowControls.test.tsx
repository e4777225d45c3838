import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { installFakeShell, type FakeShell } from "./shell/fakeShell";
import { Overlay } from "./Overlay";
import { WindowControls } from "./WindowControls";

let shell: FakeShell;
let maximized = false;

beforeEach(() => {
  maximized = false;
  shell = installFakeShell({
    "plugin:window|is_maximized": () => maximized,
    "plugin:window|minimize": () => null,
    "plugin:window|toggle_maximize": () => {
      maximized = !maximized;
      return null;
    },
    "plugin:window|close": () => null,
    "plugin:window|start_dragging": () => null,
    "plugin:window|start_resize_dragging": () => null,
  });
});
afterEach(() => {
  cleanup();
  shell.remove();
});

const edges = () => [...document.querySelectorAll("[data-resize-edge]")].map((e) => e.getAttribute("data-resize-edge"));
const calls = () => shell.invoke.mock.calls.map(([cmd, args]) => [cmd, args]);

async function mount() {
  render(<WindowControls />);
  // The window module loads on first use: give it time on a busy machine.
  await vi.waitFor(() => expect(shell.invoke).toHaveBeenCalledWith("plugin:window|is_maximized", {}), { timeout: 15_000 });
}

test("the buttons call the shell's window operations", async () => {
  await mount();
  fireEvent.click(screen.getByRole("button", { name: "Minimize" }));
  fireEvent.click(screen.getByRole("button", { name: "Maximize" }));
  fireEvent.click(screen.getByRole("button", { name: "Close" }));
  await vi.waitFor(() =>
    expect(calls()).toEqual(
      expect.arrayContaining([
        ["plugin:window|minimize", {}],
        ["plugin:window|toggle_maximize", {}],
        ["plugin:window|close", {}],
      ]),
    ),
  );
});

test("eight resize edges while not maximized; none while maximized; back after restoring", async () => {
  await mount();
  expect(edges()).toEqual(["North", "South", "West", "East", "NorthWest", "SouthEast", "NorthEast", "SouthWest"]);
  maximized = true;
  await act(async () => {
    window.dispatchEvent(new Event("resize"));
  });
  await vi.waitFor(() => expect(edges()).toEqual([]));
  expect(screen.getByRole("button", { name: "Restore" })).toBeTruthy();
  maximized = false;
  await act(async () => {
    window.dispatchEvent(new Event("resize"));
  });
  await vi.waitFor(() => expect(edges()).toHaveLength(8));
});

test("only the primary button on an edge starts a resize", async () => {
  await mount();
  const east = document.querySelector('[data-resize-edge="East"]')!;
  expect(fireEvent.mouseDown(east, { button: 2 })).toBe(true);
  expect(fireEvent.mouseDown(east, { button: 0 })).toBe(false);
  await vi.waitFor(() => expect(shell.invoke).toHaveBeenCalledWith("plugin:window|start_resize_dragging", { value: "East" }));
  expect(shell.invoke.mock.calls.filter(([cmd]) => cmd === "plugin:window|start_resize_dragging")).toHaveLength(1);
});

test("a press directly on a drag region moves the window; a double press toggles maximizing; children behave normally", async () => {
  render(
    <header data-drag-region="true">
      <span data-testid="title" data-drag-region="true">
        Inbox
      </span>
      <button type="button">Action</button>
    </header>,
  );
  await mount();
  fireEvent.mouseDown(screen.getByRole("button", { name: "Action" }));
  fireEvent.mouseDown(document.querySelector("header")!, { button: 2 });
  fireEvent.mouseDown(screen.getByTestId("title"), { button: 0, detail: 1 });
  await vi.waitFor(() => expect(shell.invoke).toHaveBeenCalledWith("plugin:window|start_dragging", {}));
  fireEvent.mouseDown(document.querySelector("header")!, { button: 0, detail: 2 });
  await vi.waitFor(() => expect(shell.invoke).toHaveBeenCalledWith("plugin:window|toggle_maximize", {}));
  expect(shell.invoke.mock.calls.filter(([cmd]) => cmd === "plugin:window|start_dragging")).toHaveLength(1);
});

test("a failing shell changes nothing on the page", async () => {
  shell.remove();
  shell = installFakeShell({});
  render(<WindowControls />);
  fireEvent.click(screen.getByRole("button", { name: "Minimize" }));
  await vi.waitFor(() => expect(shell.invoke).toHaveBeenCalled());
  expect(edges()).toHaveLength(8);
});

test("an open dialog leaves the window buttons usable: a press on one reaches the shell and keeps the dialog", async () => {
  const onClose = vi.fn();
  render(
    <>
      <button type="button">Page</button>
      <Overlay onClose={onClose} label="Dialog">
        <button type="button">Inside</button>
      </Overlay>
      <WindowControls />
    </>,
  );
  await screen.findByRole("dialog", { name: "Dialog" });
  await vi.waitFor(() => expect(document.querySelector('[aria-hidden="true"] button')?.textContent).toBe("Page"));
  const minimize = screen.getByRole("button", { name: "Minimize" });
  expect(minimize.closest('[aria-hidden="true"]')).toBeNull();
  fireEvent.pointerDown(minimize);
  fireEvent.mouseDown(minimize);
  fireEvent.pointerUp(minimize);
  fireEvent.mouseUp(minimize);
  fireEvent.click(minimize);
  await vi.waitFor(() => expect(calls()).toContainEqual(["plugin:window|minimize", {}]));
  await new Promise((resolve) => setTimeout(resolve, 50));
  expect(onClose).not.toHaveBeenCalled();
});
