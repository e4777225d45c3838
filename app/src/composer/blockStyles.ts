// The block styles of the composer's text (the Text style menu and the slash
// menu) with the editor's own shortcuts for them as key hints.
import type { Editor } from "@tiptap/core";
import { Calendar, List, ListOrdered, Quote, SquareCode, type LucideIcon } from "lucide-react";
import { platformKeys } from "../core/keymap";

export type HeadingLevel = 1 | 2 | 3 | 4 | 5 | 6;

export interface BlockStyle {
  id: string;
  label: string;
  // A short text ("Aa", "H1") or an icon.
  glyph: string | LucideIcon;
  aliases: readonly string[];
  keyHint: string;
  isActive: (editor: Editor) => boolean;
  apply: (editor: Editor) => void;
}

const headingLevels: readonly HeadingLevel[] = [1, 2, 3, 4, 5, 6];

function heading(level: HeadingLevel): BlockStyle {
  return {
    id: `h${level}`,
    label: `Heading ${level}`,
    glyph: `H${level}`,
    aliases: [`h${level}`],
    keyHint: platformKeys(`⌥⌘${level}`),
    isActive: (editor) => editor.isActive("heading", { level }),
    apply: (editor) => void editor.chain().focus().clearNodes().setHeading({ level }).run(),
  };
}

export const blockStyles: readonly BlockStyle[] = [
  {
    id: "text",
    label: "Text",
    glyph: "Aa",
    aliases: ["paragraph", "plain"],
    keyHint: platformKeys("⌥⌘0"),
    isActive: () => false,
    apply: (editor) => void editor.chain().focus().clearNodes().run(),
  },
  ...headingLevels.map(heading),
  {
    id: "bullet",
    label: "Bullet list",
    glyph: List,
    aliases: ["ul", "bulleted"],
    keyHint: platformKeys("⇧⌘8"),
    isActive: (editor) => editor.isActive("bulletList"),
    apply: (editor) => void editor.chain().focus().clearNodes().toggleBulletList().run(),
  },
  {
    id: "numbered",
    label: "Numbered list",
    glyph: ListOrdered,
    aliases: ["ol", "number", "ordered"],
    keyHint: platformKeys("⇧⌘7"),
    isActive: (editor) => editor.isActive("orderedList"),
    apply: (editor) => void editor.chain().focus().clearNodes().toggleOrderedList().run(),
  },
  {
    id: "quote",
    label: "Quote",
    glyph: Quote,
    aliases: ["blockquote"],
    keyHint: ">",
    isActive: (editor) => editor.isActive("blockquote"),
    apply: (editor) => void editor.chain().focus().clearNodes().setBlockquote().run(),
  },
  {
    id: "code",
    label: "Code block",
    glyph: SquareCode,
    aliases: ["pre", "codeblock"],
    keyHint: platformKeys("⌥⌘C"),
    isActive: (editor) => editor.isActive("codeBlock"),
    apply: (editor) => void editor.chain().focus().clearNodes().setCodeBlock().run(),
  },
];

export function currentBlockStyle(editor: Editor): BlockStyle {
  return blockStyles.find((style) => style.id !== "text" && style.isActive(editor)) ?? blockStyles[0]!;
}

export const scheduleItemId = "schedule";

export const slashItems: readonly BlockStyle[] = [
  ...blockStyles,
  {
    id: scheduleItemId,
    label: "Share free times",
    glyph: Calendar,
    aliases: ["schedule", "availability", "free", "meet", "times"],
    keyHint: "",
    isActive: () => false,
    // The composer opens the pick-a-time picker instead.
    apply: () => {},
  },
];

export function matchesSlashQuery(item: BlockStyle, query: string): boolean {
  const q = query.toLowerCase();
  if (q === "") return true;
  return item.label.toLowerCase().replace(/\s+/g, "").includes(q) || item.aliases.some((alias) => alias.startsWith(q));
}
