// Pick-a-time links and blocks of time buttons: the link forms of the
// pick-a-time service, the card a block of buttons shows, its text form, and
// the composer's spell-check switch that lives beside them.
import { spellCheckStore } from "../core/preferences";

// The service's base address, a build setting; empty turns the service off.
export const pickBaseUrl: string = String(import.meta.env.VITE_QUILLPOST_PICK_BASE ?? "")
  .trim()
  .replace(/\/+$/, "");

export const pickLinkLabel = "Pick a time";
export const maxPickSlots = 12;
export const timeButtonsPerRow = 3;

export interface TimeButton {
  href: string;
  label: string;
}

export interface TimeButtonsDay {
  label: string;
  times: TimeButton[];
}

export interface TimeButtonsCard {
  title: string;
  length: string;
  zone: string;
  url: string;
  days: TimeButtonsDay[];
}

const offerId = /^[0-9a-f]{32}$/;

export function isPickUrl(value: unknown, base: string = pickBaseUrl): boolean {
  if (typeof value !== "string" || base === "") return false;
  const prefix = base + "/p/";
  return value.startsWith(prefix) && offerId.test(value.slice(prefix.length));
}

export function pickPreviewUrl(link: string): string {
  return link + "?preview=1";
}

export function timeButtonsText(card: TimeButtonsCard): string {
  const lines = [card.title];
  const where = [card.length, card.zone].filter((part) => part !== "").join(", ");
  if (where) lines.push(where);
  for (const day of card.days) lines.push(`${day.label}: ${day.times.map((t) => t.label).join(", ")}`);
  lines.push(`${pickLinkLabel}: ${card.url}`);
  return lines.join("\n");
}

export const setSpellCheck = (on: boolean): void => spellCheckStore.set(on);
export const useSpellCheck = (): boolean => spellCheckStore.use();
