// Which addresses a mail may open and how they are opened: always outside
// the application, never in its own page.
import { inDesktopShell } from "../core/shell";
import { openImageViewer, parseImageLink } from "./zoomLinks";

const openable = /^(?:https?:|mailto:)/i;

export function safeLinkUrl(text: string | null | undefined): string | null {
  if (text == null) return null;
  const trimmed = text.trim();
  return openable.test(trimmed) ? trimmed : null;
}

function openInNewContext(url: string): void {
  window.open(url, "_blank", "noopener,noreferrer");
}

export function openExternalLink(url: string): void {
  const safe = safeLinkUrl(url);
  if (safe === null) return;
  // The shell's navigation guard cancels this and opens the address with the
  // system's handler, so the page stays where it is.
  if (inDesktopShell()) window.location.assign(safe);
  else openInNewContext(safe);
}

function closestLink(target: EventTarget | null): Element | null {
  const node = target as Node | null;
  if (!node || typeof node.nodeType !== "number") return null;
  // Elements of a frame's document belong to another realm: no instanceof here.
  const element = node.nodeType === 1 ? (node as Element) : node.parentElement;
  return element?.closest("a[href]") ?? null;
}

// Takes every link click inside the container: a zoom link opens the image
// viewer, an openable address opens outside, anything else does nothing.
export function interceptLinkClicks(container: Document | Element): () => void {
  const onClick = (event: Event) => {
    const link = closestLink(event.target);
    if (!link) return;
    event.preventDefault();
    const href = link.getAttribute("href");
    const zoom = parseImageLink(href);
    if (zoom) {
      openImageViewer(zoom);
      return;
    }
    const safe = safeLinkUrl(href);
    if (safe !== null) openInNewContext(safe);
  };
  container.addEventListener("click", onClick);
  return () => container.removeEventListener("click", onClick);
}
