// Whether the window is narrow: below 800 px the mailbox shows one pane at a
// time and the rail shrinks to icons.
import { useSyncExternalStore } from "react";

export const narrowWindowQuery = "(max-width: 799px)";

// One query list, asked for again only when matchMedia itself is replaced:
// the check runs on every render of the screen.
let cached: { source: Window["matchMedia"]; list: MediaQueryList } | null = null;

function query(): MediaQueryList | null {
  if (typeof window === "undefined" || typeof window.matchMedia !== "function") return null;
  if (cached?.source !== window.matchMedia) cached = { source: window.matchMedia, list: window.matchMedia(narrowWindowQuery) };
  return cached.list;
}

function subscribe(listener: () => void): () => void {
  const list = query();
  if (!list) return () => {};
  list.addEventListener("change", listener);
  return () => list.removeEventListener("change", listener);
}

export function isNarrowWindow(): boolean {
  return query()?.matches ?? false;
}

export function useNarrowWindow(): boolean {
  return useSyncExternalStore(subscribe, isNarrowWindow);
}
