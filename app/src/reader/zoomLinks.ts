// Zoom links: each inline picture of a mail is wrapped in a link to a reserved
// address, so a click opens the image viewer instead of following anything.
import { parseHtmlFragment } from "./htmlDocument";

// Never resolves (reserved top-level domain); the shell's navigation guard
// turns a navigation to it into its "email-image" event.
export const imageLinkHost = "images.quillpost.invalid";

export const openImageEvent = "quillpost-open-image";

export interface ZoomTarget {
  messageId: string;
  index: number;
}

export function zoomLink(messageId: string, index: number): string {
  return `https://${imageLinkHost}/${encodeURIComponent(messageId)}/${index}`;
}

export function openImageViewer(target: ZoomTarget): void {
  window.dispatchEvent(new CustomEvent(openImageEvent, { detail: target }));
}

// A whole zoom link, or only its path (what the shell's event carries).
export function parseImageLink(text: string | null | undefined): ZoomTarget | null {
  if (!text) return null;
  let path = text;
  if (/^https?:/i.test(text)) {
    try {
      const url = new URL(text);
      if (url.hostname !== imageLinkHost) return null;
      path = url.pathname;
    } catch {
      return null;
    }
  }
  const m = /^\/([^/]+)\/(\d+)$/.exec(path);
  if (!m) return null;
  try {
    return { messageId: decodeURIComponent(m[1]!), index: Number(m[2]) };
  } catch {
    return null;
  }
}

const anyImage = /<img\b/i;
const inlineSource = /^(?:data|cid):/i;
const remoteSource = /^https?:/i;

// The attribute the viewer finds a wrapped picture by.
export const zoomIndexAttribute = "data-zoom-index";

export function wrapImagesInZoomLinks(html: string, messageId: string, includeRemote: boolean): string {
  if (!html || !anyImage.test(html)) return html;
  // Parsed as a body, so style elements at the start stay where they are.
  const doc = parseHtmlFragment(html);
  // Only the reader numbers pictures: a number the sender wrote could point the
  // viewer at a picture that was left blocked.
  const planted = Array.from(doc.querySelectorAll(`[${zoomIndexAttribute}]`));
  for (const el of planted) el.removeAttribute(zoomIndexAttribute);
  let index = 0;
  for (const img of Array.from(doc.querySelectorAll("img"))) {
    const src = img.getAttribute("src") ?? "";
    const wanted = inlineSource.test(src) || (includeRemote && remoteSource.test(src));
    // A picture inside the sender's own link follows that link.
    if (!wanted || img.closest("a")) continue;
    img.setAttribute(zoomIndexAttribute, String(index));
    const link = doc.createElement("a");
    link.setAttribute("href", zoomLink(messageId, index));
    link.setAttribute("style", "cursor:zoom-in");
    img.replaceWith(link);
    link.appendChild(img);
    index++;
  }
  return index > 0 || planted.length > 0 ? doc.body.innerHTML : html;
}
