import { afterEach, expect, test, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import type { Editor } from "@tiptap/core";
import { ComposerEditor } from "./ComposerEditor";
import { spellCheckStore } from "../core/preferences";
import { installLayoutShims } from "./editorTestShims";

installLayoutShims();

afterEach(() => {
  cleanup();
  localStorage.clear();
  spellCheckStore.reload();
});

async function mountEditor(initialContent = "<p></p>") {
  let editor: Editor | null = null;
  const onHasContent = vi.fn();
  const onFocusChange = vi.fn();
  render(
    <ComposerEditor
      initialContent={initialContent}
      accountId={1}
      provider="gmail"
      subject="Plans"
      onEditor={(e) => (editor = e)}
      onHasContent={onHasContent}
      onFocusChange={onFocusChange}
    />,
  );
  await waitFor(() => expect(editor).not.toBeNull());
  const e = editor as unknown as Editor;
  act(() => void e.commands.focus("end"));
  return { editor: e, onHasContent, onFocusChange, dom: e.view.dom as HTMLElement };
}

const typeText = (editor: Editor, text: string) => act(() => void editor.chain().insertContent(text).run());
const key = (dom: HTMLElement, init: KeyboardEventInit) => {
  let event!: KeyboardEvent;
  act(() => {
    event = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
    dom.dispatchEvent(event);
  });
  return event;
};
const menu = () => screen.queryByRole("listbox", { name: "Block styles" });
const options = () => within(menu()!).getAllByRole("option");

test("the slash menu opens on /, follows the query, moves by keys and applies a style", async () => {
  const { editor, dom } = await mountEditor();
  typeText(editor, "/");
  expect(options()).toHaveLength(12);
  typeText(editor, "h");
  expect(options().map((o) => o.textContent?.replace(/Ctrl.*|Alt.*/, ""))).toContain("H2Heading 2");
  expect(options()[0]!.getAttribute("aria-selected")).toBe("true");
  key(dom, { key: "ArrowDown" });
  expect(options()[1]!.getAttribute("aria-selected")).toBe("true");
  key(dom, { key: "ArrowUp" });
  key(dom, { key: "ArrowUp" });
  expect(options().at(-1)!.getAttribute("aria-selected")).toBe("true");
  typeText(editor, "2");
  expect(options()).toHaveLength(1);
  const enter = key(dom, { key: "Enter" });
  expect(enter.defaultPrevented).toBe(true);
  expect(menu()).toBeNull();
  expect(editor.getHTML()).toBe("<h2></h2>");
});

test("Escape closes the menu at that /; more letters keep it closed; a new / opens it again", async () => {
  const { editor, dom } = await mountEditor();
  typeText(editor, "/");
  const escape = key(dom, { key: "Escape" });
  expect(escape.defaultPrevented).toBe(true);
  expect(menu()).toBeNull();
  typeText(editor, "quo");
  expect(menu()).toBeNull();
  typeText(editor, " /quo");
  expect(options().map((o) => o.textContent)).toEqual([expect.stringContaining("Quote")]);
});

test("a query nothing matches shows no menu and Enter goes to the editor", async () => {
  const { editor, dom } = await mountEditor();
  typeText(editor, "/zzz");
  expect(menu()).toBeNull();
  expect(key(dom, { key: "Tab" }).defaultPrevented).toBe(false);
});

test("/meet offers only Share free times; picking it removes the command and opens the picker there", async () => {
  const { editor, dom } = await mountEditor("<p>Let's talk</p>");
  typeText(editor, " /meet");
  expect(options().map((o) => o.textContent)).toEqual(["Share free times"]);
  key(dom, { key: "Tab" });
  expect(editor.getText()).toBe("Let's talk ");
  const dialog = await screen.findByRole("dialog", { name: "Share free times" }, { timeout: 20_000 });
  fireEvent.click(within(dialog).getByRole("button", { name: "Cancel" }));
  await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  expect(editor.state.selection.from).toBe(12);
});

test("Ctrl+Enter and Meta+Enter are claimed without a line break", async () => {
  const { editor, dom } = await mountEditor("<p>Hello</p>");
  for (const mod of [{ ctrlKey: true }, { metaKey: true }]) {
    expect(key(dom, { key: "Enter", ...mod }).defaultPrevented).toBe(true);
  }
  expect(editor.getHTML()).toBe("<p>Hello</p>");
});

test("the form hears of content, focus and blur; a blur closes the slash menu", async () => {
  const { editor, onHasContent, onFocusChange } = await mountEditor();
  expect(onHasContent).toHaveBeenLastCalledWith(false);
  typeText(editor, "/");
  expect(onHasContent).toHaveBeenLastCalledWith(true);
  await waitFor(() => expect(onFocusChange).toHaveBeenLastCalledWith(true));
  expect(menu()).not.toBeNull();
  act(() => (editor.view.dom as HTMLElement).blur());
  expect(onFocusChange).toHaveBeenLastCalledWith(false);
  expect(menu()).toBeNull();
});

test("the editor element carries the prose classes and follows the spell-check switch", async () => {
  const { dom } = await mountEditor();
  expect(dom.classList.contains("quillpost-prose")).toBe(true);
  expect(dom.classList.contains("ProseMirror-quillpost")).toBe(true);
  expect(dom.getAttribute("spellcheck")).toBe("true");
  act(() => spellCheckStore.set(false));
  expect(dom.getAttribute("spellcheck")).toBe("false");
});

test("pasting Markdown text inserts its rich form; with Shift held it is left to the editor", async () => {
  const { editor, dom } = await mountEditor();
  const paste = (text: string) => {
    const event = new Event("paste", { bubbles: true, cancelable: true });
    Object.assign(event, { clipboardData: { getData: (type: string) => (type === "text/plain" ? text : "") } });
    act(() => void dom.dispatchEvent(event));
    return event;
  };
  expect(paste("- one\n- two").defaultPrevented).toBe(true);
  expect(editor.getHTML()).toBe("<ul><li><p>one</p></li><li><p>two</p></li></ul>");
  act(() => void editor.commands.setContent("<p></p>"));
  key(dom, { key: "Shift", shiftKey: true });
  paste("- one\n- two");
  expect(editor.getHTML()).not.toContain("<ul>");
});
