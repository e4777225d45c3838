// Reaching into the email frames (same-origin `iframe[data-email-frame]`):
// what lies under a point, their selections, select-all, copying, and the
// menu functions each body offers for its frame.
import { inDesktopShell, invokeShell } from "../core/shell";
import { safeLinkUrl } from "./links";
import { markdownFromTree, toMarkdownTree } from "./selectionMarkdown";
import { parseImageLink } from "./zoomLinks";

export interface ContextTarget {
  link: string | null;
  image: { src: string; alt: string } | null;
}

export interface FrameSelection {
  text: string;
  html: string;
  markdown: string;
}

// What a message body offers the context menu of its frame.
export interface FrameMenuFunctions {
  canTranslate: boolean;
  translateSelection(text: string): void;
  translateWhole(): void;
  wholeLabel: string;
}

const isEmailFrame = (el: Element | null): el is HTMLIFrameElement =>
  el !== null && el.localName === "iframe" && el.hasAttribute("data-email-frame");

const pictureSource = /^(?:https?:|data:image\/)/i;

export function contextTargetAt(element: Element | null): ContextTarget | null {
  if (!element) return null;
  const href = element.closest("a[href]")?.getAttribute("href") ?? null;
  const link = href !== null && parseImageLink(href) === null ? safeLinkUrl(href) : null;
  let image: ContextTarget["image"] = null;
  if (element.localName === "img") {
    const src = (element as HTMLImageElement).currentSrc || element.getAttribute("src") || "";
    if (pictureSource.test(src)) image = { src, alt: element.getAttribute("alt") ?? "" };
  }
  return link !== null || image !== null ? { link, image } : null;
}

export function emailFrameAtPoint(x: number, y: number): HTMLIFrameElement | null {
  const el = document.elementFromPoint(x, y);
  return isEmailFrame(el) ? el : null;
}

export function elementAtPoint(x: number, y: number): Element | null {
  const frame = emailFrameAtPoint(x, y);
  if (!frame) return document.elementFromPoint(x, y);
  const doc = frame.contentDocument;
  if (!doc) return null;
  const box = frame.getBoundingClientRect();
  return doc.elementFromPoint(x - box.left - frame.clientLeft, y - box.top - frame.clientTop);
}

export function frameSelection(frame: HTMLIFrameElement | null): FrameSelection | null {
  if (!frame) return null;
  try {
    const selection = frame.contentWindow?.getSelection();
    const doc = frame.contentDocument;
    if (!selection || !doc) return null;
    const text = selection.toString().trim();
    if (!text || selection.rangeCount === 0) return null;
    const clone = selection.getRangeAt(0).cloneContents();
    const markdown = markdownFromTree(toMarkdownTree(clone));
    const holder = doc.createElement("div");
    holder.appendChild(clone);
    return { text, html: holder.innerHTML, markdown: markdown || text };
  } catch {
    return null;
  }
}

export function copyPlainText(text: string): void {
  navigator.clipboard?.writeText(text).catch(() => {});
}

export async function copyRichText({ html, text }: { html: string; text: string }): Promise<void> {
  try {
    await navigator.clipboard.write([
      new ClipboardItem({
        "text/html": new Blob([html], { type: "text/html" }),
        "text/plain": new Blob([text], { type: "text/plain" }),
      }),
    ]);
  } catch {
    await navigator.clipboard.writeText(text);
  }
}

// Selects the whole of the last displayed mail; false when none is displayed.
export function selectAllInEmailFrame(): boolean {
  const shown = Array.from(document.querySelectorAll("iframe[data-email-frame]")).filter(
    (frame) => frame.getClientRects().length > 0 && frame.getBoundingClientRect().height > 0,
  ) as HTMLIFrameElement[];
  const frame = shown[shown.length - 1];
  if (!frame) return false;
  try {
    const body = frame.contentDocument?.body;
    const selection = frame.contentWindow?.getSelection();
    if (!body || !selection) return false;
    selection.selectAllChildren(body);
    return true;
  } catch {
    return false;
  }
}

const frameMenus = new Map<Element, () => FrameMenuFunctions>();

export function registerFrameMenu(frame: Element, getter: () => FrameMenuFunctions): () => void {
  frameMenus.set(frame, getter);
  return () => {
    if (frameMenus.get(frame) === getter) frameMenus.delete(frame);
  };
}

export function frameMenuFor(frame: Element | null): FrameMenuFunctions | null {
  const getter = frame ? frameMenus.get(frame) : undefined;
  return getter ? getter() : null;
}

// Tells the shell the pointer is over an email frame; a no-op outside it.
export function setEmailMenuHover(on: boolean): void {
  if (!inDesktopShell()) return;
  invokeShell("email_menu_hover", { on }).catch(() => {});
}
