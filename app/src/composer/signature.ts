// The account's signature in a message: the editor node it becomes once the
// user opens it, the block appended to outgoing HTML while it stays a chip,
// and splitting it off a draft's HTML so it comes back as a chip.
import { Node, type Editor } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { parseHtmlFragment } from "../reader/htmlDocument";

export const signatureNode = Node.create({
  name: "signature",
  group: "block",
  content: "block+",
  defining: true,
  parseHTML() {
    return [{ tag: "div[data-signature]" }];
  },
  renderHTML() {
    return ["div", { "data-signature": "", style: "margin-top:1.25em" }, 0];
  },
});

export function signatureBlock(html: string): string {
  return html.trim() === "" ? "" : `<div data-signature="">${html}</div>`;
}

export interface SplitSignature {
  body: string;
  signature: string;
}

// Only a signature block directly in the body counts: one inside a quote or
// the quoted original is the other sender's, never the user's.
export function splitSignature(html: string): SplitSignature {
  if (!html.includes("data-signature")) return { body: html, signature: "" };
  const doc = parseHtmlFragment(html);
  const block = Array.from(doc.body.children).find((el) => el.localName === "div" && el.hasAttribute("data-signature"));
  if (!block) return { body: html, signature: "" };
  const signature = block.innerHTML;
  block.remove();
  return { body: doc.body.innerHTML, signature };
}

export function signatureText(html: string): string {
  const doc = parseHtmlFragment(html);
  for (const br of Array.from(doc.body.querySelectorAll("br"))) br.replaceWith(doc.createTextNode("\n"));
  const blocks = doc.body.children.length > 0 ? Array.from(doc.body.children) : [doc.body];
  return blocks
    .map((el) => (el.textContent ?? "").trim())
    .filter((text) => text !== "")
    .join("\n");
}

function firstSignature(doc: PMNode): { from: number; to: number } | null {
  let found: { from: number; to: number } | null = null;
  doc.forEach((node, offset) => {
    if (!found && node.type.name === "signature") found = { from: offset, to: offset + node.nodeSize };
  });
  return found;
}

export function replaceSignature(editor: Editor, html: string): void {
  const range = firstSignature(editor.state.doc);
  const block = signatureBlock(html);
  if (range) {
    if (block) editor.chain().insertContentAt(range, block).run();
    else editor.chain().deleteRange(range).run();
  } else if (block) {
    editor.chain().insertContentAt(editor.state.doc.content.size, block).run();
  }
}

export function textWithoutSignature(editor: Editor): string {
  let text = "";
  editor.state.doc.forEach((node) => {
    if (node.type.name !== "signature") text += node.textContent;
  });
  return text;
}
