// The composer's link dialog: which range a link applies to, the dialog it
// opens, and how the answer changes the text.
import { getMarkRange, type Editor } from "@tiptap/core";
import type { EditorState } from "@tiptap/pm/state";
import { TextSelection } from "@tiptap/pm/state";
import type { PromptConfig } from "../core/PromptDialog";

export interface LinkRange {
  from: number;
  to: number;
  // Both ends in one block and nothing in it but text: its text may be edited.
  plain: boolean;
  text: string;
  href: string | null;
}

export function linkRange(state: EditorState): LinkRange {
  const { selection, doc, schema } = state;
  const link = schema.marks.link;
  const mark = link ? selection.$from.marks().find((m) => m.type === link) : undefined;
  const href = typeof mark?.attrs.href === "string" ? mark.attrs.href : null;
  let { from, to } = selection;
  if (mark && link) {
    const around = getMarkRange(selection.$from, link, mark.attrs);
    if (around) ({ from, to } = around);
  }
  let plain = doc.resolve(from).parent === doc.resolve(to).parent && doc.resolve(from).parent.isTextblock;
  if (plain) {
    doc.nodesBetween(from, to, (node) => {
      if (node.isInline && !node.isText) plain = false;
    });
  }
  return { from, to, plain, text: plain ? doc.textBetween(from, to) : "", href };
}

export function applyLink(editor: Editor, range: LinkRange, address: string, text: string): void {
  if (address === "") return;
  const wanted = text || range.text || address;
  if (!range.plain || wanted === range.text.trim()) {
    editor.chain().focus().setTextSelection({ from: range.from, to: range.to }).setLink({ href: address }).run();
    return;
  }
  editor
    .chain()
    .focus()
    .command(({ tr, state }) => {
      const link = state.schema.marks.link;
      if (!link) return false;
      tr.insertText(wanted, range.from, range.to);
      const end = range.from + wanted.length;
      tr.addMark(range.from, end, link.create({ href: address }));
      tr.setSelection(TextSelection.create(tr.doc, end));
      // Typing goes on unlinked.
      tr.removeStoredMark(link);
      return true;
    })
    .run();
}

export function linkPrompt(editor: Editor): PromptConfig {
  const range = linkRange(editor.state);
  return {
    title: range.href ? "Edit link" : "Add link",
    extra: range.plain ? { label: "Text", initialValue: range.text, focus: range.href !== null } : undefined,
    input: { label: "Address", placeholder: "https://", initialValue: range.href ?? "https://" },
    confirmLabel: "Apply",
    onConfirm: (address, text) => applyLink(editor, range, address, text),
  };
}
