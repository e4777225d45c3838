import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import { PromptDialog, promptDialogModule, promptMayConfirm, type PromptConfig } from "./PromptDialog";

afterEach(cleanup);

function open(config: Partial<PromptConfig>) {
  const onConfirm = vi.fn();
  const onClose = vi.fn();
  render(<PromptDialog config={{ title: "New tag", confirmLabel: "Add", onConfirm, ...config }} onClose={onClose} />);
  return { onConfirm, onClose, confirm: () => screen.getByRole("button", { name: "Add" }) as HTMLButtonElement };
}

test.each([
  ["no main field", undefined, "", true],
  ["an empty main field", {}, "", false],
  ["a main field of spaces", {}, "   \t ", false],
  ["a main field with text", {}, " x ", true],
])("validity with %s", (_name, input, value, may) => {
  expect(promptMayConfirm({ title: "t", confirmLabel: "OK", onConfirm: () => {}, input }, value)).toBe(may);
});

test("a plain confirmation has the confirm button enabled and focused", async () => {
  const { onConfirm, onClose, confirm } = open({ title: "Delete the view?", confirmLabel: "Add", danger: true });
  await waitFor(() => expect(document.activeElement).toBe(confirm()));
  expect(confirm().disabled).toBe(false);
  fireEvent.click(confirm());
  expect(onConfirm).toHaveBeenCalledWith("", "");
  expect(onClose).toHaveBeenCalledTimes(1);
});

test("a blank main field keeps the button disabled and Enter does nothing", async () => {
  const { onConfirm, onClose, confirm } = open({ input: { initialValue: "   " } });
  const field = screen.getByRole("textbox", { name: "New tag" });
  await waitFor(() => expect(document.activeElement).toBe(field));
  expect(confirm().disabled).toBe(true);
  fireEvent.keyDown(field, { key: "Enter" });
  fireEvent.click(confirm());
  expect(onConfirm).not.toHaveBeenCalled();
  expect(onClose).not.toHaveBeenCalled();
});

test("Enter confirms with both values trimmed, the second may be empty", () => {
  const { onConfirm, onClose } = open({ input: { label: "Address" }, extra: { label: "Text" } });
  fireEvent.change(screen.getByRole("textbox", { name: "Address" }), { target: { value: "  https://x.example/  " } });
  fireEvent.change(screen.getByRole("textbox", { name: "Text" }), { target: { value: "   " } });
  const enter = fireEvent.keyDown(screen.getByRole("textbox", { name: "Text" }), { key: "Enter" });
  expect(enter).toBe(false); // its default action was suppressed
  expect(onConfirm).toHaveBeenCalledWith("https://x.example/", "");
  expect(onClose).toHaveBeenCalledTimes(1);
});

test("with the focus flag the second field takes the focus with its text selected", async () => {
  open({ input: { label: "Address", initialValue: "https://a.example/" }, extra: { label: "Text", initialValue: "docs", focus: true } });
  const text = screen.getByRole("textbox", { name: "Text" }) as HTMLInputElement;
  await waitFor(() => expect(document.activeElement).toBe(text));
  expect([text.selectionStart, text.selectionEnd]).toEqual([0, 4]);
  expect((screen.getByRole("textbox", { name: "Address" }) as HTMLInputElement).value).toBe("https://a.example/");
});

test("Escape after typing closes without confirming", async () => {
  const { onConfirm, onClose } = open({ input: {} });
  const field = screen.getByRole("textbox", { name: "New tag" });
  fireEvent.change(field, { target: { value: "work" } });
  fireEvent.keyDown(field, { key: "Escape" });
  await waitFor(() => expect(onClose).toHaveBeenCalledTimes(1));
  expect(onConfirm).not.toHaveBeenCalled();
});

test("suggestions are offered through the native completion list", () => {
  open({ input: { suggestions: ["work", "home"] } });
  const field = screen.getByRole("combobox", { name: "New tag" });
  expect(field.getAttribute("list")).toBe("dialog-suggestions");
  const options = document.querySelectorAll("#dialog-suggestions option");
  expect([...options].map((o) => o.getAttribute("value"))).toEqual(["work", "home"]);
});

test("the module form has the component as its default export", async () => {
  expect((await promptDialogModule()).default).toBe(PromptDialog);
});
