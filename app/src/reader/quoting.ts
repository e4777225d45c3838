// The quoted part of a reply or forward when pictures pasted into the
// answered mail (screenshots) are to travel with it.
import { quoteImagesStore } from "../core/preferences";
import { parseHtmlDocument } from "./htmlDocument";
import { sanitizeEmailHtml } from "./sanitize";

export const quoteImagesEnabled = (): boolean => quoteImagesStore.get();
export const setQuoteImages = (on: boolean): void => quoteImagesStore.set(on);
export const useQuoteImages = (): boolean => quoteImagesStore.use();

export const quoteSignatureSelector =
  '.gmail_signature, [id*="ignature" i], [class*="ignature" i], .moz-signature, #AppleMailSignature';

const plainNumber = (text: string | null): number | null =>
  text !== null && /^\s*\d+(?:\.\d+)?\s*$/.test(text) ? Number(text) : null;

// Icons, logos and spacers: nothing a reader pasted on purpose.
function isSmall(img: Element, src: string): boolean {
  const w = plainNumber(img.getAttribute("width"));
  const h = plainNumber(img.getAttribute("height"));
  const tiny = (n: number | null) => n !== null && n > 0 && n <= 3;
  if (w !== null && h !== null && w > 0 && h > 0 && w <= 100 && h <= 100) return true;
  if (tiny(w) || tiny(h)) return true;
  return src.startsWith("data:") && src.length < 8000;
}

const escapeText = (text: string) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

// The quoted original with its pasted pictures, or null when none is left.
export function quotableHtml(attribution: string, html: string): string | null {
  const doc = parseHtmlDocument(sanitizeEmailHtml(html));
  const body = doc.body;
  for (const el of Array.from(body.querySelectorAll("*"))) {
    if (!el.isConnected) continue;
    if (el.hasAttribute("hidden") || /display: ?none/i.test(el.getAttribute("style") ?? "")) el.remove();
  }
  for (const signature of Array.from(body.querySelectorAll(quoteSignatureSelector))) {
    for (const img of Array.from(signature.querySelectorAll("img"))) img.remove();
  }
  for (const img of Array.from(body.querySelectorAll("img"))) {
    const src = img.getAttribute("src") ?? "";
    if (!src.startsWith("data:image/") || isSmall(img, src)) img.remove();
  }
  if (!body.querySelector("img")) return null;
  for (const el of Array.from(body.querySelectorAll("table, thead, tbody, tfoot, tr, td, th"))) {
    const div = doc.createElement("div");
    while (el.firstChild) div.appendChild(el.firstChild);
    el.replaceWith(div);
  }
  return `<p></p><p>${escapeText(attribution)}</p><blockquote>${body.innerHTML}</blockquote>`;
}
