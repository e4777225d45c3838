import { afterEach, expect, test, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { installLayoutShims } from "./editorTestShims";
import { SignatureEditor } from "./SignatureEditor";

installLayoutShims();
afterEach(cleanup);

function mount(html: string, save: (html: string) => Promise<unknown>) {
  const onSaved = vi.fn();
  const onError = vi.fn();
  const view = render(<SignatureEditor label="Signature for all accounts" html={html} save={save} onSaved={onSaved} onError={onError} />);
  const field = screen.getByRole("textbox", { name: "Signature for all accounts" });
  return { view, field, onSaved, onError };
}

// Typing as the keyboard does: through the editor's key handling, then text input.
function pressEnter(field: HTMLElement) {
  act(() => void field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true })));
}

test("Enter gives a line break in the same paragraph; the placeholder shows only while empty", async () => {
  const save = vi.fn(() => Promise.resolve("ok"));
  const { field } = mount("", save);
  const paragraph = () => field.querySelector("p")!;
  expect(paragraph().classList.contains("is-empty")).toBe(true);
  expect(paragraph().getAttribute("data-placeholder")).toBe("Name, title, phone number");
  act(() => field.focus());
  pressEnter(field);
  expect(field.querySelectorAll("p")).toHaveLength(1);
  expect(field.querySelector("p br")).not.toBeNull();
  expect(paragraph().classList.contains("is-empty")).toBe(false);
});

test("leaving without a change saves nothing; a change is saved once on blur and its answer reported", async () => {
  const save = vi.fn(() => Promise.resolve({ id: 1 }));
  const { field, onSaved } = mount("<p>Maya</p>", save);
  act(() => field.focus());
  act(() => field.blur());
  expect(save).not.toHaveBeenCalled();
  act(() => field.focus());
  pressEnter(field);
  act(() => field.blur());
  expect(save).toHaveBeenCalledTimes(1);
  expect(save).toHaveBeenCalledWith("<p><br>Maya</p>");
  await waitFor(() => expect(onSaved).toHaveBeenCalledWith({ id: 1 }));
  act(() => field.focus());
  act(() => field.blur());
  expect(save).toHaveBeenCalledTimes(1);
});

test("a failed save reports its message and is not repeated until the text changes; unmounting saves the last text", async () => {
  const save = vi.fn((_html: string) => Promise.reject(new Error("Could not save the signature")));
  const { field, onError, view } = mount("<p>Maya</p>", save);
  act(() => field.focus());
  pressEnter(field);
  act(() => field.blur());
  await waitFor(() => expect(onError).toHaveBeenCalledWith("Could not save the signature"));
  act(() => field.focus());
  act(() => field.blur());
  expect(save).toHaveBeenCalledTimes(1);
  act(() => field.focus());
  pressEnter(field);
  view.unmount();
  expect(save).toHaveBeenCalledTimes(2);
  expect(save.mock.calls[1]![0]).toBe("<p><br><br>Maya</p>");
});

test("Bold shows its state as pressed; a mark without text is no change to save", async () => {
  const save = vi.fn(() => Promise.resolve(null));
  const { field } = mount("<p>x</p>", save);
  act(() => field.focus());
  fireEvent.click(screen.getByRole("button", { name: "Bold" }));
  expect(screen.getByRole("button", { name: "Bold" }).getAttribute("aria-pressed")).toBe("true");
  act(() => field.blur());
  expect(save).not.toHaveBeenCalled();
});
