// The page event "quillpost:show" (sent by the what's-new page's links): a
// place named in two parts, "settings/<page>", "view/<name>", "calendar/week"
// or "calendar/day", that the screen goes to.
import { useEffect, useRef } from "react";
import { isSettingsPageId } from "../settings/settingsPages";
import { showEvent } from "../settings/whatsNew";
import type { View } from "./views";

export type ShowRoute =
  | { kind: "settings"; page: string }
  | { kind: "view"; view: View }
  | { kind: "week" }
  | { kind: "dayPanel" };

const viewRoutes: Readonly<Record<string, View>> = {
  arrivals: { kind: "inbox" },
  inbox: { kind: "mailbox" },
  sent: { kind: "system", id: "SENT", name: "Sent" },
  starred: { kind: "starred" },
  snoozed: { kind: "snoozed" },
};

// What a detail asks for, or null when it names no place the screen knows.
export function showRoute(detail: unknown): ShowRoute | null {
  if (typeof detail !== "string") return null;
  const [first, second] = detail.split("/");
  if (second === undefined || second === "") return null;
  if (first === "settings") return isSettingsPageId(second) ? { kind: "settings", page: second } : null;
  if (first === "view" && Object.prototype.hasOwnProperty.call(viewRoutes, second)) return { kind: "view", view: viewRoutes[second]! };
  if (first === "calendar" && second === "week") return { kind: "week" };
  if (first === "calendar" && second === "day") return { kind: "dayPanel" };
  return null;
}

// Listens for the event while the screen is mounted.
export function useShowRoutes(go: (route: ShowRoute) => void): void {
  const latest = useRef(go);
  latest.current = go;
  useEffect(() => {
    const onShow = (event: Event) => {
      const route = showRoute((event as CustomEvent<unknown>).detail);
      if (route) latest.current(route);
    };
    window.addEventListener(showEvent, onShow);
    return () => window.removeEventListener(showEvent, onShow);
  }, []);
}
