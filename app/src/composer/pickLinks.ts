// Pick-a-time links in the editor's text: the content the picker inserts, a
// "Preview" tool after every such link, and the link's plain-text form.
import { Extension, type JSONContent } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import { Decoration, DecorationSet } from "@tiptap/pm/view";
import { isPickUrl, pickBaseUrl, pickLinkLabel, pickPreviewUrl } from "../calendar/pickTime";
import { openExternalLink } from "../reader/links";
import { pickToolButton } from "./pickTools";

export function pickLinkContent(url: string): JSONContent[] {
  return [
    { type: "text", text: pickLinkLabel, marks: [{ type: "link", attrs: { href: url } }] },
    { type: "text", text: " " },
  ];
}

function linkHref(node: PMNode): string | null {
  const mark = node.marks.find((m) => m.type.name === "link");
  const href = mark?.attrs.href;
  return typeof href === "string" ? href : null;
}

// A text node as the outgoing plain text writes it: a renamed pick-a-time link keeps its address.
export function pickLinkText(node: PMNode, base: string = pickBaseUrl): string {
  const text = node.text ?? "";
  const href = linkHref(node);
  return href !== null && isPickUrl(href, base) && text !== href ? `${text}: ${href}` : text;
}

interface PickRun {
  end: number;
  address: string;
}

export function pickRuns(doc: PMNode, base: string): PickRun[] {
  const runs: PickRun[] = [];
  doc.descendants((node, pos) => {
    if (!node.isText) return;
    const href = linkHref(node);
    if (href === null || !isPickUrl(href, base)) return;
    const last = runs[runs.length - 1];
    const end = pos + node.nodeSize;
    if (last && last.end === pos && last.address === href) last.end = end;
    else runs.push({ end, address: href });
  });
  return runs;
}

function previewWidget(address: string): HTMLElement {
  const span = document.createElement("span");
  span.className = "pick-after";
  span.contentEditable = "false";
  span.append(pickToolButton(document, "Preview", () => openExternalLink(pickPreviewUrl(address))));
  return span;
}

function decorate(doc: PMNode, base: string): DecorationSet {
  if (base === "") return DecorationSet.empty;
  const widgets = pickRuns(doc, base).map((run) =>
    Decoration.widget(run.end, () => previewWidget(run.address), {
      key: "pick-" + run.address,
      side: 1,
      marks: [],
      ignoreSelection: true,
      stopEvent: () => true,
    }),
  );
  return DecorationSet.create(doc, widgets);
}

export interface PickLinksOptions {
  pickBase: string;
}

export const pickLinksKey = new PluginKey<DecorationSet>("pickLinks");

export const pickLinks = Extension.create<PickLinksOptions>({
  name: "pickLinks",
  addOptions() {
    return { pickBase: pickBaseUrl };
  },
  addProseMirrorPlugins() {
    const base = this.options.pickBase;
    return [
      new Plugin<DecorationSet>({
        key: pickLinksKey,
        state: {
          init: (_config, state) => decorate(state.doc, base),
          apply: (tr, old) => (tr.docChanged ? decorate(tr.doc, base) : old),
        },
        props: {
          decorations: (state) => pickLinksKey.getState(state),
        },
      }),
    ];
  },
});
