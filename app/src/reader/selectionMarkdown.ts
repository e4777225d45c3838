// A selected part of a mail as Markdown, for "Copy as Markdown".

export type MarkdownNode = { text: string } | { tag: string; href?: string; children: MarkdownNode[] };

type ElementNode = { tag: string; href?: string; children: MarkdownNode[] };

const skippedTags = new Set([
  "script",
  "style",
  "head",
  "title",
  "meta",
  "link",
  "img",
  "svg",
  "button",
  "input",
  "select",
  "textarea",
]);
const invisible = /display\s*:\s*none|visibility\s*:\s*hidden|mso-hide\s*:\s*all/i;

export function toMarkdownTree(node: Node): MarkdownNode | null {
  switch (node.nodeType) {
    case 3: // text
      return { text: node.nodeValue ?? "" };
    case 9: // document
    case 11: // fragment
      return { tag: "div", children: childTrees(node) };
    case 1: {
      const el = node as Element;
      const tag = el.localName.toLowerCase();
      if (skippedTags.has(tag) || el.hasAttribute("hidden") || invisible.test(el.getAttribute("style") ?? "")) {
        return null;
      }
      const tree: ElementNode = { tag, children: childTrees(el) };
      const href = tag === "a" ? el.getAttribute("href") : null;
      if (href !== null) tree.href = href;
      return tree;
    }
    default:
      return null;
  }
}

function childTrees(node: Node): MarkdownNode[] {
  const trees: MarkdownNode[] = [];
  node.childNodes.forEach((child) => {
    const tree = toMarkdownTree(child);
    if (tree) trees.push(tree);
  });
  return trees;
}

export function normalizeMarkdown(text: string): string {
  return text
    .split("\n")
    .map((line) => {
      const lead = /^[ \t]*/.exec(line)![0];
      const kept = lead.startsWith("  ") ? line : line.slice(lead.length);
      return kept.replace(/[ \t]+$/, "");
    })
    .join("\n")
    .replace(/\n{3,}/g, "\n\n")
    .trim();
}

const blockTags = new Set([
  "p",
  "div",
  "section",
  "article",
  "header",
  "footer",
  "main",
  "aside",
  "center",
  "address",
  "figure",
  "figcaption",
  "dl",
  "dt",
  "dd",
  "form",
  "nav",
]);
const lineTags = new Set(["li", "tr", "td", "th", "tbody", "thead", "tfoot"]);
const marks: Record<string, string> = { b: "**", strong: "**", i: "*", em: "*", s: "~~", del: "~~", strike: "~~", code: "`" };

const isElement = (node: MarkdownNode): node is ElementNode => "tag" in node;
const renderChildren = (node: ElementNode) => node.children.map(render).join("");
const oneLine = (text: string) => text.replace(/\s*\n\s*/g, " ").trim();

// Puts marks around the text without its outer white space, which stays outside.
function wrap(text: string, open: string, close: string = open): string {
  const m = /^(\s*)([\s\S]*?)(\s*)$/.exec(text)!;
  if (m[2] === "") return text;
  return m[1] + open + m[2] + close + m[3];
}

function rawText(node: MarkdownNode): string {
  if (!isElement(node)) return node.text;
  if (node.tag === "br") return "\n";
  return node.children.map(rawText).join("");
}

function list(node: ElementNode): string {
  const items = node.children.filter((c): c is ElementNode => isElement(c) && c.tag === "li");
  const lines = items.map((item, i) => {
    const marker = node.tag === "ol" ? `${i + 1}. ` : "- ";
    const indent = " ".repeat(marker.length);
    return normalizeMarkdown(renderChildren(item))
      .split("\n")
      .map((line, k) => (k === 0 ? marker : indent) + line)
      .join("\n");
  });
  return `\n\n${lines.join("\n")}\n\n`;
}

function tableRows(node: ElementNode): ElementNode[][] {
  const rows: ElementNode[][] = [];
  const walk = (parent: ElementNode) => {
    for (const child of parent.children) {
      if (!isElement(child)) continue;
      if (child.tag === "tr") {
        rows.push(child.children.filter((c): c is ElementNode => isElement(c) && (c.tag === "td" || c.tag === "th")));
      } else if (child.tag === "thead" || child.tag === "tbody" || child.tag === "tfoot") {
        walk(child);
      }
    }
  };
  walk(node);
  return rows;
}

function table(node: ElementNode): string {
  const rows = tableRows(node);
  if (rows.length >= 2 && rows[0]!.some((cell) => cell.tag === "th")) {
    const width = Math.max(...rows.map((r) => r.length));
    const line = (cells: string[]) => {
      const padded = [...cells, ...new Array<string>(width - cells.length).fill("")];
      return `| ${padded.join(" | ")} |`;
    };
    const texts = rows.map((r) => r.map((cell) => oneLine(renderChildren(cell)).replace(/\|/g, "\\|")));
    const out = [line(texts[0]!), line(new Array<string>(width).fill("---")), ...texts.slice(1).map(line)];
    return `\n\n${out.join("\n")}\n\n`;
  }
  // A layout table: every cell is a paragraph of its own.
  return rows.map((r) => r.map((cell) => `\n\n${renderChildren(cell)}\n\n`).join("")).join("");
}

function render(node: MarkdownNode): string {
  if (!isElement(node)) return node.text.replace(/\s+/g, " ");
  const { tag } = node;
  if (tag === "br") return "\n";
  const mark = marks[tag];
  if (mark) return wrap(renderChildren(node), mark);
  if (tag === "a") {
    const text = renderChildren(node);
    const href = node.href ?? "";
    return /^(?:https?:|mailto:)/i.test(href) && text.trim() !== "" ? wrap(text, "[", `](${href})`) : text;
  }
  const heading = /^h([1-6])$/.exec(tag);
  if (heading) return `\n\n${"#".repeat(Number(heading[1]))} ${oneLine(renderChildren(node))}\n\n`;
  if (tag === "ul" || tag === "ol") return list(node);
  if (tag === "blockquote") {
    const quoted = normalizeMarkdown(renderChildren(node))
      .split("\n")
      .map((line) => (line === "" ? ">" : `> ${line}`))
      .join("\n");
    return `\n\n${quoted}\n\n`;
  }
  if (tag === "pre") return `\n\n\`\`\`\n${node.children.map(rawText).join("").replace(/\n+$/, "")}\n\`\`\`\n\n`;
  if (tag === "hr") return "\n\n---\n\n";
  if (tag === "table") return table(node);
  if (lineTags.has(tag)) return `\n${renderChildren(node)}\n`;
  if (blockTags.has(tag)) return `\n\n${renderChildren(node)}\n\n`;
  return renderChildren(node);
}

export function markdownFromTree(node: MarkdownNode | null): string {
  return node ? normalizeMarkdown(render(node)) : "";
}
