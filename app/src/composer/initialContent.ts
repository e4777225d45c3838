// What the composer's editor starts with, and plain text as editor content.
import type { JSONContent } from "@tiptap/core";
import { splitSignature } from "./signature";

// Plain text as paragraphs, one per line; never read as HTML.
export function plainTextContent(text: string): JSONContent[] {
  return text.split("\n").map((line) => (line ? { type: "paragraph", content: [{ type: "text", text: line }] } : { type: "paragraph" }));
}

export interface ComposerStart {
  content: string | JSONContent[];
  // The signature found in the HTML, to come back as the chip.
  signature: string;
}

// The HTML without its signature block; when nothing is left, the plain body.
export function composerStart(html = "", body = ""): ComposerStart {
  const split = splitSignature(html);
  if (split.body.trim() !== "") return { content: split.body, signature: split.signature };
  return { content: body ? plainTextContent(body) : "", signature: split.signature };
}
