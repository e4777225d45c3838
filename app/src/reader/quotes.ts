// Quoted-text folding: the quoted history under a reply, found by the reply
// conventions of the common mail programs in ten languages.
import { parseHtmlFragment } from "./htmlDocument";

export const forwardSubjectPattern = /^\s*(?:fwd|fw|vl|wg|tr|enc|rv|i)\s*:/i;
export const attributionPattern =
  /(?:wrote|kirjoitti|schrieb|skrev|a écrit|escribió|ha scritto|schreef|napisał|escreveu)\s*:?\s*$/i;
export const separatorPattern =
  /^\s*-{2,}\s*(?:original message|alkuperäinen viesti|ursprüngliche nachricht|message d'origine|mensaje original)\s*-{2,}/i;
export const forwardedPattern =
  /forwarded message|begin forwarded|välitetty viesti|weitergeleitete nachricht|message transféré/i;

export const quoteContainerSelectors = [
  ".gmail_quote_container",
  ".gmail_quote",
  ".moz-cite-prefix",
  ".yahoo_quoted",
  'blockquote[type="cite"]',
  '[id="appendonsend"]',
  '[id="divRplyFwdMsg"]',
  '[style*="border-top:solid #E1E1E1" i]',
  '[style*="border-top: solid #E1E1E1" i]',
  '[style*="border-top:solid #B5C4DF" i]',
  '[style*="border-top: solid #B5C4DF" i]',
].join(", ");

// An attribution line longer than this is somebody's text, not a header.
const attributionLimit = 400;
const separatorLimit = 2000;
const forwardedWindow = 300;

export interface FoldedBody {
  html: string;
  text: string;
}

const isBlank = (text: string | null | undefined) => (text ?? "").trim() === "";

function isContent(node: Node): boolean {
  if (node.nodeType === Node.TEXT_NODE) return !isBlank(node.textContent);
  if (node.nodeType !== Node.ELEMENT_NODE) return false;
  const el = node as Element;
  const tag = el.localName;
  if (tag === "br") return false;
  return !isBlank(el.textContent) || tag === "img" || el.querySelector("img") !== null;
}

// The nearest content before the node: its earlier siblings first, then its
// parent's, up to the root.
function previousContent(node: Node, root: Node): Node | null {
  let current: Node | null = node;
  while (current && current !== root) {
    for (let sib = current.previousSibling; sib; sib = sib.previousSibling) {
      if (isContent(sib)) return sib;
    }
    current = current.parentNode;
  }
  return null;
}

function attributionBefore(node: Node, root: Node): Node | null {
  const prev = previousContent(node, root);
  return prev && attributionPattern.test((prev.textContent ?? "").trim()) ? prev : null;
}

const precedes = (a: Node, b: Node) => (a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;

// The start and everything after it, up to the end of the root.
function nodesFrom(start: Node, root: Node): Node[] {
  const nodes: Node[] = [];
  for (let sib: Node | null = start; sib; sib = sib.nextSibling) nodes.push(sib);
  for (let up = start.parentNode; up && up !== root; up = up.parentNode) {
    for (let sib = up.nextSibling; sib; sib = sib.nextSibling) nodes.push(sib);
  }
  return nodes;
}

function trimEnd(el: Node): void {
  for (let last = el.lastChild; last; last = el.lastChild) {
    if (isContent(last)) {
      if (last.nodeType === Node.ELEMENT_NODE) trimEnd(last);
      return;
    }
    el.removeChild(last);
  }
}

function foldHtml(html: string): string | null {
  const body = parseHtmlFragment(html).body;
  const candidates: Node[] = [];
  const container = body.querySelector(quoteContainerSelectors);
  if (container) candidates.push(container);
  const quoted = Array.from(body.querySelectorAll("blockquote")).find((q) => attributionBefore(q, body));
  if (quoted) candidates.push(quoted);
  const separator = Array.from(body.querySelectorAll("p, div")).find((el) => {
    const text = el.textContent ?? "";
    return separatorPattern.test(text) && text.length < separatorLimit && !el.querySelector("p, div");
  });
  if (separator) candidates.push(separator);
  if (!candidates.length) return null;
  let start = candidates.reduce((first, c) => (precedes(c, first) ? c : first));

  const attribution = attributionBefore(start, body);
  if (attribution && (attribution.textContent ?? "").trim().length < attributionLimit) start = attribution;

  const rest = nodesFrom(start, body);
  const restText = rest.map((n) => n.textContent ?? "").join("");
  if (forwardedPattern.test(restText.slice(0, forwardedWindow))) return null;

  for (const node of rest) node.parentNode?.removeChild(node);
  trimEnd(body);
  return isContent(body) ? body.innerHTML : null;
}

function foldText(text: string): string | null {
  const lines = text.split(/\r?\n/);
  const trimmed = lines.map((l) => l.trim());
  // quotedToEnd[i]: every line from i on is blank or quoted.
  const quotedToEnd: boolean[] = new Array(lines.length + 1).fill(true);
  for (let i = lines.length - 1; i >= 0; i--) {
    quotedToEnd[i] = quotedToEnd[i + 1]! && (trimmed[i] === "" || trimmed[i]!.startsWith(">"));
  }
  const start = trimmed.findIndex(
    (line, i) =>
      separatorPattern.test(line) ||
      (attributionPattern.test(line) && trimmed.slice(i + 1, i + 4).some((next) => next.startsWith(">"))) ||
      (line.startsWith(">") && quotedToEnd[i]),
  );
  if (start < 0) return null;
  if (forwardedPattern.test(lines.slice(start, start + 3).join(" "))) return null;
  const kept = lines.slice(0, start).join("\n").replace(/\s+$/, "");
  return kept.trim() === "" ? null : kept;
}

// The message without its quoted history, or null when there is none to fold.
export function foldQuoted(subject: string, html: string, text: string): FoldedBody | null {
  if (forwardSubjectPattern.test(subject ?? "")) return null;
  if (!isBlank(html)) {
    const folded = foldHtml(html);
    return folded === null ? null : { html: folded, text };
  }
  const folded = foldText(text ?? "");
  return folded === null ? null : { html: "", text: folded };
}
