// The image relay: a web service that fetches pictures for the user, so that
// senders see its network address instead of the user's.
import { useSyncExternalStore } from "react";
import { parseHtmlDocument } from "./htmlDocument";
import { checkRelay } from "./readerSidecar";

// Build settings; without both there is no relay and every step below is a no-op.
export const relayEndpoint: string = String(import.meta.env.VITE_QUILLPOST_RELAY_ENDPOINT ?? "").trim().replace(/\/+$/, "");
export const relayAccessKey: string = String(import.meta.env.VITE_QUILLPOST_RELAY_KEY ?? "").trim();

function originOf(endpoint: string, key: string): string {
  if (!endpoint || !key) return "";
  try {
    const origin = new URL(endpoint).origin;
    return origin === "null" ? "" : origin;
  } catch {
    return "";
  }
}

export const relayOrigin: string = originOf(relayEndpoint, relayAccessKey);

export type RelayState = "off" | "up" | "down";

export function relayUrl(address: string): string {
  return `${relayEndpoint}/i?k=${encodeURIComponent(relayAccessKey)}&u=${encodeURIComponent(address)}`;
}

// The picture's address as the relay needs it, or null for inline and relative pictures.
export function absoluteImageUrl(src: string): string | null {
  const trimmed = src.trim();
  if (/^https?:\/\//i.test(trimmed)) return trimmed;
  if (trimmed.startsWith("//")) return "https:" + trimmed;
  return null;
}

const cssUrl = /url\(\s*(["']?)\s*((?:https?:)?\/\/[^"')\s]+)\s*\1\s*\)/gi;

export function relayStyleText(css: string): string {
  return css.replace(cssUrl, (whole, _quote: string, address: string) => {
    const absolute = absoluteImageUrl(address);
    return absolute ? `url("${relayUrl(absolute)}")` : whole;
  });
}

const imageAttributes: [selector: string, attribute: string][] = [
  ["img[src]", "src"],
  ["source[src]", "src"],
  ["video[poster]", "poster"],
  ["[background]", "background"],
];

export function relayHtml(html: string): string {
  if (!relayOrigin || !html) return html;
  const doc = parseHtmlDocument(html);
  for (const [selector, attribute] of imageAttributes) {
    for (const el of Array.from(doc.querySelectorAll(selector))) {
      const absolute = absoluteImageUrl(el.getAttribute(attribute) ?? "");
      if (absolute) el.setAttribute(attribute, relayUrl(absolute));
    }
  }
  for (const el of Array.from(doc.querySelectorAll("[style]"))) {
    const style = el.getAttribute("style") ?? "";
    if (/url\(/i.test(style)) el.setAttribute("style", relayStyleText(style));
  }
  for (const el of Array.from(doc.querySelectorAll("style"))) {
    el.textContent = relayStyleText(el.textContent ?? "");
  }
  // Style elements the parser moved into the head stay, in front.
  return doc.head.innerHTML + doc.body.innerHTML;
}

const checkIntervalMs = 300_000;

// Module-wide status: up until a check says otherwise.
const status = {
  up: true,
  checking: false,
  lastStart: null as number | null,
  subscribers: new Set<() => void>(),
};

// Asks the sidecar at most once per five minutes; there is no timer.
export function relayCheck(): void {
  if (!relayOrigin || status.checking) return;
  const now = performance.now();
  if (status.lastStart !== null && now - status.lastStart < checkIntervalMs) return;
  status.checking = true;
  status.lastStart = now;
  checkRelay(relayEndpoint)
    .then(
      (result) => {
        status.up = result?.up === true;
      },
      () => {
        status.up = false;
      },
    )
    .finally(() => {
      status.checking = false;
      for (const notify of [...status.subscribers]) notify();
    });
}

function subscribe(notify: () => void): () => void {
  status.subscribers.add(notify);
  relayCheck();
  return () => {
    status.subscribers.delete(notify);
  };
}

const available = (): boolean => relayOrigin !== "" && status.up;

export function useRelayAvailable(): boolean {
  return useSyncExternalStore(subscribe, available);
}

export function relayState(enabled: boolean): RelayState {
  if (!relayOrigin || !enabled) return "off";
  relayCheck();
  return status.up ? "up" : "down";
}

// The source to give a picture; null means it must not load.
export function relayImageSrc(src: string, state: RelayState, remoteAllowed: boolean): string | null {
  const absolute = absoluteImageUrl(src);
  if (absolute === null) return src;
  if (!remoteAllowed || state === "down") return null;
  return state === "up" ? relayUrl(absolute) : src;
}
