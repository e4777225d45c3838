// A block of bookable time buttons in a message: the editor node that holds a
// card, its e-mail HTML (the format the recipient receives and the composer
// reads back), and its view in the editor with "Preview" and "Convert to link".
//
// Every title, length, zone and label comes from mail: the HTML is built as a
// DOM structure whose texts are text nodes, never by joining HTML strings.
import { Node } from "@tiptap/core";
import { DOMSerializer, type DOMOutputSpec } from "@tiptap/pm/model";
import {
  isPickUrl,
  pickBaseUrl,
  pickPreviewUrl,
  timeButtonsPerRow,
  timeButtonsText,
  type TimeButton,
  type TimeButtonsCard,
  type TimeButtonsDay,
} from "../calendar/pickTime";
import { openExternalLink } from "../reader/links";
import { pickLinkContent } from "./pickLinks";
import { pickToolButton } from "./pickTools";

const ink = "#262626";
const muted = "#6b6763";
const linkColour = "#1f74c9";
const linkAttrs = { target: "_blank", rel: "noopener noreferrer" };
const tableAttrs = { role: "presentation", cellspacing: "0", cellpadding: "0" };

export const emptyTimeButtonsCard: TimeButtonsCard = { title: "", length: "", zone: "", url: "", days: [] };

function link(attrs: Record<string, string>, text: string): DOMOutputSpec {
  return ["a", { ...attrs, ...linkAttrs }, text];
}

function timeRows(times: readonly TimeButton[]): DOMOutputSpec[] {
  const rows: DOMOutputSpec[] = [];
  for (let i = 0; i < times.length; i += timeButtonsPerRow) {
    const cells: DOMOutputSpec[] = [];
    times.slice(i, i + timeButtonsPerRow).forEach((time, k) => {
      if (k > 0) cells.push(["td", { width: "8", style: "padding:0;border:0;width:8px" }]);
      cells.push([
        "td",
        {
          width: "88",
          align: "center",
          bgcolor: "#ececec",
          style: "background-color:rgba(128,128,128,0.16);border:0;border-radius:6px;text-align:center;padding:0",
        },
        link(
          {
            "data-time": "",
            href: time.href,
            style: `color:${ink};text-decoration:none;display:block;padding:7px 0;line-height:20px;white-space:nowrap`,
          },
          time.label,
        ),
      ]);
    });
    rows.push(["tr", {}, ...cells]);
    rows.push(["tr", {}, ["td", { height: "8", style: "padding:0;border:0;height:8px;line-height:8px;font-size:1px" }]]);
  }
  return rows;
}

function daySpec(card: TimeButtonsCard, day: TimeButtonsDay): DOMOutputSpec[] {
  return [
    [
      "p",
      { "data-day": "", style: "margin:18px 0 6px;font-weight:600" },
      link({ href: card.url, style: `color:${ink};text-decoration:none` }, day.label),
    ],
    ["table", { ...tableAttrs, style: "border-collapse:separate;margin:0" }, ["tbody", {}, ...timeRows(day.times)]],
  ];
}

// The card's e-mail HTML as a DOM structure (also the node's renderHTML).
export function timeButtonsSpec(card: TimeButtonsCard): DOMOutputSpec {
  return [
    "div",
    { "data-time-buttons": "", style: "margin:12px 0" },
    [
      "table",
      { ...tableAttrs, style: "border-collapse:separate;width:100%;max-width:340px" },
      [
        "tbody",
        {},
        [
          "tr",
          {},
          [
            "td",
            { style: "border:1px solid #a19c96;border-radius:12px;padding:20px 20px 12px" },
            ["p", { "data-title": "", style: `margin:0;font-size:1.2em;line-height:1.3;font-weight:600;color:${ink}` }, card.title],
            ["p", { "data-length": "", style: `margin:4px 0 0;color:${muted}` }, card.length],
            [
              "p",
              { "data-where": "", style: `margin:0;color:${muted}` },
              ["span", { "data-zone": "" }, card.zone],
              " time. ",
              link({ "data-url": "", href: card.url, style: `color:${linkColour}` }, "See in yours"),
            ],
            ...card.days.flatMap((day) => daySpec(card, day)),
          ],
        ],
      ],
    ],
  ];
}

export function renderTimeButtons(doc: Document, card: TimeButtonsCard): HTMLElement {
  return DOMSerializer.renderSpec(doc, timeButtonsSpec(card)).dom as HTMLElement;
}

export function timeButtonsHtml(card: TimeButtonsCard): string {
  return renderTimeButtons(document, card).outerHTML;
}

const webAddress = /^https?:\/\//i;

export function parseTimeButtons(element: Element): TimeButtonsCard | null {
  const textOf = (selector: string) => element.querySelector(selector)?.textContent ?? "";
  const days: TimeButtonsDay[] = [];
  for (const el of Array.from(element.querySelectorAll("[data-day], a[data-time]"))) {
    if (el.hasAttribute("data-day")) {
      days.push({ label: el.textContent ?? "", times: [] });
      continue;
    }
    const href = el.getAttribute("href") ?? "";
    if (webAddress.test(href) && days.length > 0) days[days.length - 1]!.times.push({ href, label: el.textContent ?? "" });
  }
  const url = element.querySelector("a[data-url]")?.getAttribute("href") ?? "";
  const kept = days.filter((day) => day.times.length > 0);
  if (kept.length === 0 || !webAddress.test(url)) return null;
  return { title: textOf("[data-title]"), length: textOf("[data-length]"), zone: textOf("[data-zone]"), url, days: kept };
}

export interface TimeButtonsOptions {
  // The pick-a-time service's base address (a build setting).
  pickBase: string;
}

export const timeButtons = Node.create<TimeButtonsOptions>({
  name: "timeButtons",
  group: "block",
  atom: true,
  selectable: true,
  draggable: true,

  addOptions() {
    return { pickBase: pickBaseUrl };
  },

  addAttributes() {
    return { card: { default: emptyTimeButtonsCard, rendered: false } };
  },

  parseHTML() {
    return [
      {
        tag: "div[data-time-buttons]",
        priority: 100,
        getAttrs: (element) => {
          const card = parseTimeButtons(element);
          return card ? { card } : false;
        },
      },
    ];
  },

  renderHTML({ node }) {
    return timeButtonsSpec(node.attrs.card as TimeButtonsCard);
  },

  renderText({ node }) {
    return timeButtonsText(node.attrs.card as TimeButtonsCard);
  },

  addNodeView() {
    const pickBase = this.options.pickBase;
    return ({ node, editor, getPos }) => {
      const card = node.attrs.card as TimeButtonsCard;
      const dom = renderTimeButtons(document, card);
      dom.classList.add("time-buttons");
      dom.contentEditable = "false";
      for (const a of Array.from(dom.querySelectorAll("a"))) a.removeAttribute("href");
      let tools: HTMLElement | null = null;
      if (isPickUrl(card.url, pickBase)) {
        tools = document.createElement("div");
        tools.className = "pick-tools";
        tools.append(
          pickToolButton(document, "Preview", () => openExternalLink(pickPreviewUrl(card.url))),
          pickToolButton(document, "Convert to link", () => {
            const pos = getPos();
            if (typeof pos !== "number") return;
            const size = editor.state.doc.nodeAt(pos)?.nodeSize ?? node.nodeSize;
            editor
              .chain()
              .insertContentAt({ from: pos, to: pos + size }, { type: "paragraph", content: pickLinkContent(card.url) })
              .focus()
              .run();
          }),
        );
        dom.append(tools);
      }
      return {
        dom,
        stopEvent: (event: Event) => !!tools && event.target instanceof globalThis.Node && tools.contains(event.target),
        ignoreMutation: () => true,
      };
    };
  },
});
