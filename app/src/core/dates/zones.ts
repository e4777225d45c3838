// Time zones for the calendar's second zone: names, offsets and the list of
// choices. Loaded with the week view and the settings.
import { cachedDateTimeFormat, localePartText } from "./format";

export function zoneShortName(zone: string, t: number): string {
  try {
    return localePartText(undefined, t, "timeZoneName", { timeZone: zone, timeZoneName: "short" }) || zone;
  } catch {
    return zone;
  }
}

// The zone's offset from UTC at t, in whole minutes, east positive.
export function zoneOffsetMinutes(zone: string, t: number): number {
  const parts = cachedDateTimeFormat("en-US", `offset|${zone}`, {
    timeZone: zone,
    hourCycle: "h23",
    year: "numeric",
    month: "numeric",
    day: "numeric",
    hour: "numeric",
    minute: "numeric",
  }).formatToParts(t);
  const part = (type: Intl.DateTimeFormatPartTypes) => Number(parts.find((p) => p.type === type)?.value ?? 0);
  const asUtc = Date.UTC(part("year"), part("month") - 1, part("day"), part("hour"), part("minute"));
  const wholeMinute = Math.floor(t / 60_000) * 60_000;
  return Math.round((asUtc - wholeMinute) / 60_000);
}

// "GMT", "GMT+5:30", "GMT−8" (with the minus sign U+2212).
export function gmtOffsetLabel(minutes: number): string {
  if (minutes === 0) return "GMT";
  const sign = minutes > 0 ? "+" : "\u2212";
  const abs = Math.abs(minutes);
  const hours = Math.floor(abs / 60);
  const rest = abs % 60;
  return `GMT${sign}${hours}${rest ? `:${String(rest).padStart(2, "0")}` : ""}`;
}

export interface TimeZoneOption {
  id: string;
  label: string;
}

// Every zone the page knows, as "(GMT+5:30) Kolkata", by offset then city.
export function timeZoneOptions(t: number): TimeZoneOption[] {
  let zones: string[];
  try {
    zones = (Intl as unknown as { supportedValuesOf(key: string): string[] }).supportedValuesOf("timeZone");
  } catch {
    return [];
  }
  const collator = new Intl.Collator();
  return zones
    .map((id) => {
      const offset = zoneOffsetMinutes(id, t);
      const city = (id.split("/").pop() ?? id).replace(/_/g, " ");
      return { id, offset, city, label: `(${gmtOffsetLabel(offset)}) ${city}` };
    })
    .sort((a, b) => a.offset - b.offset || collator.compare(a.city, b.city))
    .map(({ id, label }) => ({ id, label }));
}
