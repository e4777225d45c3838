// A code block in the composer: the editable code under a small header whose
// drop-down picks the block's language, or shows what automatic detection
// makes of it.
import type { Editor, NodeViewRendererProps } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import type { NodeView, ViewMutationRecord } from "@tiptap/pm/view";
import { codeLanguageLabel, codeLanguages, detectCodeLanguage } from "./codeLanguages";

const svgNS = "http://www.w3.org/2000/svg";

function chevron(doc: Document): SVGElement {
  const svg = doc.createElementNS(svgNS, "svg");
  for (const [name, value] of Object.entries({
    width: "12",
    height: "12",
    viewBox: "0 0 24 24",
    fill: "none",
    stroke: "currentColor",
    "stroke-width": "2",
    "stroke-linecap": "round",
    "stroke-linejoin": "round",
    "aria-hidden": "true",
  })) {
    svg.setAttribute(name, value);
  }
  const path = doc.createElementNS(svgNS, "path");
  path.setAttribute("d", "m6 9 6 6 6-6");
  svg.append(path);
  return svg;
}

function option(doc: Document, value: string, text: string): HTMLOptionElement {
  const el = doc.createElement("option");
  el.value = value;
  el.textContent = text;
  return el;
}

export class CodeBlockView implements NodeView {
  dom: HTMLElement;
  contentDOM: HTMLElement;
  private node: PMNode;
  private readonly editor: Editor;
  private readonly getPos: () => number | undefined;
  private readonly header: HTMLElement;
  private readonly select: HTMLSelectElement;
  private readonly autoOption: HTMLOptionElement;
  private extraOption: HTMLOptionElement | null = null;
  // The text automatic detection last looked at; null forces a new look.
  private examined: string | null = null;

  constructor({ node, editor, getPos }: Pick<NodeViewRendererProps, "node" | "editor" | "getPos">) {
    const doc = document;
    this.node = node;
    this.editor = editor;
    this.getPos = getPos;
    this.dom = doc.createElement("pre");
    this.header = doc.createElement("div");
    this.header.contentEditable = "false";
    this.header.className = "flex select-none items-center justify-end gap-0.5 text-[11px] text-muted";
    this.header.style.userSelect = "none";
    this.select = doc.createElement("select");
    this.select.setAttribute("aria-label", "Code language");
    this.select.tabIndex = -1;
    this.select.className = "cursor-pointer appearance-none bg-transparent pr-0.5 text-right text-[11px] text-muted outline-none";
    this.autoOption = option(doc, "", "Auto");
    this.select.append(this.autoOption, ...codeLanguages.map((l) => option(doc, l.id, l.label)));
    this.select.addEventListener("change", () => this.choose(this.select.value));
    this.header.append(this.select, chevron(doc));
    this.contentDOM = doc.createElement("code");
    this.dom.append(this.header, this.contentDOM);
    this.sync();
  }

  private language(): string {
    const language = this.node.attrs.language;
    return typeof language === "string" ? language : "";
  }

  private sync(): void {
    const language = this.language();
    if (language && codeLanguageLabel(language) === null) {
      if (!this.extraOption) {
        this.extraOption = option(document, language, language);
        this.select.append(this.extraOption);
      } else {
        this.extraOption.value = language;
        this.extraOption.textContent = language;
      }
    }
    this.select.value = language;
    if (language) this.contentDOM.className = `language-${language}`;
    else this.contentDOM.removeAttribute("class");
    if (!language && this.node.textContent !== this.examined) {
      this.examined = this.node.textContent;
      const detected = detectCodeLanguage(this.examined);
      const label = detected ? codeLanguageLabel(detected) : null;
      this.autoOption.textContent = label ? `Auto (${label})` : "Auto";
    }
  }

  private choose(value: string): void {
    const pos = this.getPos();
    if (typeof pos !== "number") return;
    this.examined = null;
    this.editor
      .chain()
      .command(({ tr }) => {
        tr.setNodeMarkup(pos, undefined, { ...this.node.attrs, language: value || null });
        return true;
      })
      .focus()
      .run();
  }

  update(node: PMNode): boolean {
    if (node.type !== this.node.type) return false;
    this.node = node;
    this.sync();
    return true;
  }

  stopEvent(event: Event): boolean {
    return event.target instanceof Node && this.header.contains(event.target);
  }

  ignoreMutation(mutation: ViewMutationRecord): boolean {
    return mutation.type !== "selection" && this.header.contains(mutation.target);
  }
}
