// Whether the window is narrow: below 800 px the mailbox shows one pane at a
// time and the rail shrinks to icons.
import { useSyncExternalStore } from "react";

export const narrowWindowQuery = "(max-width: 799px)";

function query(): MediaQueryList | null {
  return typeof window !== "undefined" && typeof window.matchMedia === "function" ? window.matchMedia(narrowWindowQuery) : null;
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
