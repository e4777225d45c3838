// Markdown as an input form of the composer: the test whether a text looks
// like Markdown, and its conversion to HTML the editor reads, task lists
// included. The composer itself only ever writes rich text.
import MarkdownIt from "markdown-it";
import type { Token } from "markdown-it";

// Raw HTML stays text, bare addresses become links, a single line break is no <br>.
export const markdownParser = new MarkdownIt("default", { html: false, linkify: true, breaks: false });

const blockLine = new RegExp(
  [
    String.raw`^#{1,6}[ \t]+\S`,
    "^```",
    "^~~~",
    String.raw`^\|?[ \t]*:?-{3,}:?[ \t]*(?:\|[ \t]*:?-{3,}:?[ \t]*)+\|?[ \t]*$`,
    String.raw`^>[ \t]`,
    String.raw`^(?:\*[ \t]*){3,}$`,
    String.raw`^(?:-[ \t]*){3,}$`,
  ].join("|"),
  "m",
);
const listLine = /^[ \t]*(?:[-*+]|\d+[.)])[ \t]+\S/gm;
const inlineMark = /\*\*[^*\n]+\*\*|__[^_\n]+__|`[^`\n]+`|~~[^~\n]+~~|\[[^\]\n]+\]\([^\s)]+\)/;

export function looksLikeMarkdown(text: string): boolean {
  if (blockLine.test(text)) return true;
  if ((text.match(listLine)?.length ?? 0) >= 2) return true;
  return text.includes("\n") && inlineMark.test(text);
}

// HTML that already carries structure or emphasis is better than the plain text's Markdown.
const formattedHtml = /<(?:h[1-6]|ul|ol|table|strong|b|em|blockquote)[\s>]/i;

// The HTML to insert for a paste, or null to leave the paste to the editor.
export function markdownPasteHtml(plain: string, html: string, shiftHeld: boolean): string | null {
  if (shiftHeld || !looksLikeMarkdown(plain) || formattedHtml.test(html)) return null;
  return markdownToHtml(plain);
}

const taskMarker = /^\[([ xX])\]\s/;
const taskMarkerWithSpace = /^\[[ xX]\]\s+/;

function markTaskList(tokens: Token[], open: number): void {
  const level = tokens[open]!.level;
  const items: { item: Token; inline: number }[] = [];
  for (let i = open + 1; i < tokens.length; i++) {
    const token = tokens[i]!;
    if (token.type === "bullet_list_close" && token.level === level) break;
    if (token.type !== "list_item_open" || token.level !== level + 1) continue;
    let inline = i + 1;
    while (inline < tokens.length && tokens[inline]!.type !== "inline") inline++;
    if (inline >= tokens.length) return;
    items.push({ item: token, inline });
  }
  if (items.length === 0) return;
  if (!items.every(({ inline }) => taskMarker.test(tokens[inline]!.content))) return;
  tokens[open]!.attrSet("data-type", "taskList");
  for (const { item, inline } of items) {
    const content = tokens[inline]!;
    item.attrSet("data-type", "taskItem");
    item.attrSet("data-checked", taskMarker.exec(content.content)![1] === " " ? "false" : "true");
    const first = content.children?.[0];
    if (first?.type === "text") first.content = first.content.replace(taskMarkerWithSpace, "");
    // A tight list hides its paragraphs; a task item's text needs one.
    for (const around of [tokens[inline - 1], tokens[inline + 1]]) {
      if (around && (around.type === "paragraph_open" || around.type === "paragraph_close")) around.hidden = false;
    }
  }
}

export function markdownToHtml(text: string): string {
  const env = {};
  const tokens = markdownParser.parse(text, env);
  for (let i = 0; i < tokens.length; i++) if (tokens[i]!.type === "bullet_list_open") markTaskList(tokens, i);
  return markdownParser.renderer.render(tokens, markdownParser.options, env);
}
