// Pick-a-time links and blocks of time buttons: the link forms of the
// pick-a-time service, the card a block of buttons shows, its text form, and
// the composer's spell-check switch that lives beside them.
import { formatClock, formatDayMonthForMail } from "../core/dates";
import { offerNameStore, spellCheckStore } from "../core/preferences";
import { durationText, mergeRanges, type TimeRange } from "./freeTimes";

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

const minuteMs = 60_000;

// Back-to-back slots of the given length from the start of each merged range,
// those that fit and begin after now.
export function slotsFromFree(ranges: readonly TimeRange[], minutes: number, now: number): TimeRange[] {
  const length = minutes * minuteMs;
  const slots: TimeRange[] = [];
  if (!(length > 0)) return slots;
  for (const range of mergeRanges(ranges)) {
    for (let start = range.start; start + length <= range.end; start += length) {
      if (start > now) slots.push({ start, end: start + length });
    }
  }
  return slots;
}

// The ranges with `cut` taken out of them.
export function subtractBusy(ranges: readonly TimeRange[], cut: TimeRange): TimeRange[] {
  const out: TimeRange[] = [];
  for (const r of ranges) {
    if (r.end <= cut.start || r.start >= cut.end) {
      out.push({ start: r.start, end: r.end });
      continue;
    }
    if (r.start < cut.start) out.push({ start: r.start, end: cut.start });
    if (cut.end < r.end) out.push({ start: cut.end, end: r.end });
  }
  return out;
}

// The link of one offered time.
export function pickTimeUrl(link: string, start: number): string {
  return `${link}?t=${start}`;
}

const mailWeekday = new Intl.DateTimeFormat("en-GB", { weekday: "short" });

// The times grouped by day ("Tue 4 Mar"), consecutive times of one day together.
export function timeButtonDays(slots: readonly TimeRange[], link: string): TimeButtonsDay[] {
  const days: TimeButtonsDay[] = [];
  for (const slot of slots) {
    const label = `${mailWeekday.format(slot.start)} ${formatDayMonthForMail(slot.start)}`;
    const time = { href: pickTimeUrl(link, slot.start), label: formatClock(slot.start) };
    const last = days[days.length - 1];
    if (last && last.label === label) last.times.push(time);
    else days.push({ label, times: [time] });
  }
  return days;
}

export function makeTimeButtonsCard(
  title: string,
  minutes: number,
  zone: string,
  link: string,
  slots: readonly TimeRange[],
  video = false,
): TimeButtonsCard {
  return {
    title,
    length: durationText(minutes) + (video ? " video call" : ""),
    zone: zone.replace(/_/g, " "),
    url: link,
    days: timeButtonDays(slots, link),
  };
}

// "1 time, 30 min" or "4 times, 30 min each".
export function slotCountText(count: number, minutes: number): string {
  const length = durationText(minutes);
  return count === 1 ? `1 time, ${length}` : `${count} times, ${length} each`;
}

const replyPrefixes = /^(?:\s*(?:re|fwd?|vs|sv|aw)\s*:)+/i;

// A message's subject as a meeting title: "Re: Fwd: re : Budget" → "Budget".
export function stripSubjectPrefix(subject: string): string {
  return subject.replace(replyPrefixes, "").trim();
}

export function offerNameKey(accountId: number | string): string {
  return offerNameStore(accountId).key;
}

// The sender name typed for offers from the account, "" when none.
export function readOfferName(accountId: number | string): string {
  try {
    return offerNameStore(accountId).get();
  } catch {
    return "";
  }
}

export function writeOfferName(accountId: number | string, name: string): void {
  try {
    offerNameStore(accountId).set(name);
  } catch {
    // The name is only a convenience for the next offer.
  }
}

export const setSpellCheck = (on: boolean): void => spellCheckStore.set(on);
export const useSpellCheck = (): boolean => spellCheckStore.use();
