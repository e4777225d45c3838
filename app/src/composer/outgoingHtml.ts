// The editor's HTML made fit for mail readers that ignore style sheets: code
// blocks coloured with inline styles, tables given borders, task lists turned
// into check-mark characters. Applied only when a message is sent.
import type { Element as HastElement, ElementContent, Root } from "hast";
import { parseHtmlFragment } from "../reader/htmlDocument";
import { composerLowlight } from "./codeLanguages";

type HighlightCategory =
  | "keyword"
  | "title"
  | "constant"
  | "string"
  | "builtin"
  | "comment"
  | "tag"
  | "added"
  | "removed";

export const highlightClassCategory: Readonly<Record<string, HighlightCategory>> = {
  "hljs-keyword": "keyword",
  "hljs-doctag": "keyword",
  "hljs-template-tag": "keyword",
  "hljs-template-variable": "keyword",
  "hljs-type": "keyword",
  "hljs-title": "title",
  "hljs-attr": "constant",
  "hljs-attribute": "constant",
  "hljs-literal": "constant",
  "hljs-meta": "constant",
  "hljs-number": "constant",
  "hljs-operator": "constant",
  "hljs-variable": "constant",
  "hljs-selector-attr": "constant",
  "hljs-selector-class": "constant",
  "hljs-selector-id": "constant",
  "hljs-section": "constant",
  "hljs-string": "string",
  "hljs-regexp": "string",
  "hljs-built_in": "builtin",
  "hljs-symbol": "builtin",
  "hljs-bullet": "builtin",
  "hljs-comment": "comment",
  "hljs-code": "comment",
  "hljs-formula": "comment",
  "hljs-name": "tag",
  "hljs-quote": "tag",
  "hljs-selector-tag": "tag",
  "hljs-selector-pseudo": "tag",
  "hljs-addition": "added",
  "hljs-deletion": "removed",
};

export const highlightCategoryStyle: Readonly<Record<HighlightCategory, string>> = {
  keyword: "color:#cf222e",
  title: "color:#8250df",
  constant: "color:#0550ae",
  string: "color:#0a3069",
  builtin: "color:#953800",
  comment: "color:#6e7781;font-style:italic",
  tag: "color:#116329",
  added: "color:#116329;background-color:#dafbe1",
  removed: "color:#82071e;background-color:#ffebe9",
};

export const codeBlockStyle =
  "background-color:#f6f8fa;color:#1f2328;border:1px solid #d0d7de;border-radius:6px;padding:12px 16px;" +
  "margin:8px 0;overflow-x:auto;white-space:pre;font-family:ui-monospace,SFMono-Regular,Menlo,Consolas,monospace;" +
  "font-size:13px;line-height:1.45";
export const codeInnerStyle = "font-family:inherit;font-size:inherit;background:none;padding:0;white-space:pre";
export const emailCellStyle = "border:1px solid #d0d7de;padding:6px 10px;text-align:left;vertical-align:top";

function escapeText(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

export function highlightStyle(classes: readonly string[]): string | null {
  const first = classes.find((c) => Object.hasOwn(highlightClassCategory, c));
  const parts = [
    first ? highlightCategoryStyle[highlightClassCategory[first]!] : "",
    classes.includes("hljs-strong") || classes.includes("hljs-section") ? "font-weight:600" : "",
    classes.includes("hljs-emphasis") ? "font-style:italic" : "",
  ].filter((p) => p !== "");
  return parts.length ? parts.join(";") : null;
}

function classesOf(element: HastElement): string[] {
  const names: unknown = element.properties?.className;
  if (Array.isArray(names)) return names.map(String);
  return typeof names === "string" ? names.split(/\s+/) : [];
}

function renderNodes(nodes: readonly ElementContent[]): string {
  let out = "";
  for (const node of nodes) {
    if (node.type === "text") out += escapeText(node.value);
    else if (node.type === "element") {
      const inner = renderNodes(node.children);
      const style = highlightStyle(classesOf(node));
      out += style ? `<span style="${style}">${inner}</span>` : inner;
    }
  }
  return out;
}

export function highlightToInlineHtml(code: string, language: string | null): string {
  if (language === "plaintext" || language === "text") return escapeText(code);
  const tree: Root =
    language && composerLowlight.registered(language)
      ? composerLowlight.highlight(language, code)
      : composerLowlight.highlightAuto(code);
  return renderNodes(tree.children as ElementContent[]);
}

const languageClass = /(?:^|\s)language-(\S+)/;

export function inlineCodeBlockStyles(html: string): string {
  if (!html.includes("<pre")) return html;
  const doc = parseHtmlFragment(html);
  for (const pre of Array.from(doc.body.querySelectorAll("pre"))) {
    const code = Array.from(pre.children).find((child) => child.localName === "code") ?? null;
    const text = (code ?? pre).textContent ?? "";
    const language = code ? (languageClass.exec(code.getAttribute("class") ?? "")?.[1] ?? null) : null;
    pre.setAttribute("style", codeBlockStyle);
    const inner = doc.createElement("code");
    inner.setAttribute("style", codeInnerStyle);
    inner.innerHTML = highlightToInlineHtml(text, language);
    pre.replaceChildren(inner);
  }
  return doc.body.innerHTML;
}

function directChild(parent: Element, name: string): Element | null {
  return Array.from(parent.children).find((child) => child.localName === name) ?? null;
}

function stripParagraph(html: string): string {
  let out = html;
  if (out.startsWith("<p>")) out = out.slice(3);
  if (out.endsWith("</p>")) out = out.slice(0, -4);
  return out;
}

export function styleTablesAndTasks(html: string): string {
  if (!html.includes("<table") && !html.includes("taskList")) return html;
  const doc = parseHtmlFragment(html);
  for (const table of Array.from(doc.body.querySelectorAll("table"))) {
    // A block of time buttons carries its own e-mail styles.
    if (table.closest("[data-time-buttons]")) continue;
    table.setAttribute("style", "border-collapse:collapse;margin:8px 0");
    for (const cell of Array.from(table.querySelectorAll("th, td"))) {
      const header = cell.localName === "th";
      cell.setAttribute("style", header ? `${emailCellStyle};background:#f6f8fa;font-weight:600` : emailCellStyle);
      for (const p of Array.from(cell.children)) if (p.localName === "p") p.setAttribute("style", "margin:0");
    }
    for (const colgroup of Array.from(table.querySelectorAll("colgroup"))) colgroup.remove();
  }
  for (const list of Array.from(doc.body.querySelectorAll('ul[data-type="taskList"]'))) {
    list.setAttribute("style", "list-style:none;padding-left:0");
    for (const item of Array.from(list.children)) {
      if (item.localName !== "li") continue;
      directChild(item, "label")?.remove();
      const content = directChild(item, "div") ?? item;
      const mark = item.getAttribute("data-checked") === "true" ? "☑" : "☐";
      item.innerHTML = `${mark} ${stripParagraph(content.innerHTML)}`;
    }
  }
  return doc.body.innerHTML;
}

export function outgoingHtml(html: string): string {
  return styleTablesAndTasks(inlineCodeBlockStyles(html));
}
