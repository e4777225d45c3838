// Calendars by key, their colours, and how an event block looks by the
// user's answer.
import type { CSSProperties } from "react";
import { calendarPrefsStore } from "../core/preferences";

// "3:Work": the account id, ":" and the calendar's display name.
export function calendarKey(accountId: number, calendarName: string): string {
  return `${accountId}:${calendarName}`;
}

// The parts of a key; the name may itself hold ":", so it splits at the first.
export function calendarKeyParts(key: string): { accountId: number; name: string } {
  const at = key.indexOf(":");
  return at < 0 ? { accountId: Number(key), name: "" } : { accountId: Number(key.slice(0, at)), name: key.slice(at + 1) };
}

export const calendarPalette = [
  "#3b82f6",
  "#10b981",
  "#8b5cf6",
  "#f59e0b",
  "#ec4899",
  "#14b8a6",
  "#ef4444",
  "#64748b",
] as const;

// A palette colour from the key's characters, so a calendar keeps its colour
// on every start without storing it.
function paletteColour(key: string): string {
  let h = 0;
  for (const ch of key) h = (Math.imul(h, 31) + ch.charCodeAt(0)) >>> 0;
  return calendarPalette[h % calendarPalette.length]!;
}

// The colour chosen for the calendar, else its palette colour.
export function calendarColour(key: string, colours: Record<string, string> = calendarPrefsStore.get().colours): string {
  const chosen = colours[key];
  return typeof chosen === "string" && chosen !== "" ? chosen : paletteColour(key);
}

const ground = "var(--block-ground, var(--canvas))";

function mix(colour: string, percent: number): string {
  return `color-mix(in oklab, ${colour} ${percent}%, ${ground})`;
}

export function eventBlockStyle(key: string, selected = false, response?: string | null): CSSProperties {
  const c = calendarColour(key);
  switch (response) {
    case "needs-action":
      return { background: mix(c, selected ? 22 : 3), borderLeft: `3px solid ${c}` };
    case "tentative":
      return { background: mix(c, selected ? 28 : 10), borderLeft: `3px solid ${c}` };
    case "declined":
      return { background: mix(c, selected ? 12 : 0), borderLeft: `3px solid ${mix(c, 40)}` };
    default:
      return {
        background: `color-mix(in oklab, ${c} ${selected ? 42 : 18}%, transparent)`,
        borderLeft: `3px solid ${c}`,
      };
  }
}

// Added to an event block's tooltip.
export function responseSuffix(response: string | null | undefined): string {
  switch (response) {
    case "needs-action":
      return " (not answered)";
    case "tentative":
      return " (maybe)";
    case "declined":
      return " (declined)";
    default:
      return "";
  }
}
