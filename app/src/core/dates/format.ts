// Dates and times by the shell's locale patterns (`DateFormats`), with the
// page's own locale formatting where the shell gave none.

export interface DateFormats {
  locale: string | null;
  time: string | null;
  date: string | null;
  dayMonth: string | null;
  full: string | null;
}

const emptyFormats: DateFormats = { locale: null, time: null, date: null, dayMonth: null, full: null };

let dateFormats: DateFormats = emptyFormats;

function textOrNull(value: unknown): string | null {
  return typeof value === "string" ? value : null;
}

// Set once by the page boot, inside the shell, before the first render.
export function setDateFormats(record: unknown): void {
  if (typeof record !== "object" || record === null) {
    dateFormats = emptyFormats;
    return;
  }
  const r = record as Record<string, unknown>;
  dateFormats = {
    locale: textOrNull(r.locale),
    time: textOrNull(r.time),
    date: textOrNull(r.date),
    dayMonth: textOrNull(r.dayMonth),
    full: textOrNull(r.full),
  };
}

export function currentDateFormats(): DateFormats {
  return dateFormats;
}

const formatters = new Map<string, Intl.DateTimeFormat>();

// One formatter per locale and name, kept for the life of the page. A name
// always stands for the same options. A locale the page does not accept
// falls back to the page's default.
export function cachedDateTimeFormat(
  locale: string | null | undefined,
  name: string,
  options: Intl.DateTimeFormatOptions,
): Intl.DateTimeFormat {
  const key = `${locale ?? ""}|${name}`;
  let formatter = formatters.get(key);
  if (!formatter) {
    try {
      formatter = new Intl.DateTimeFormat(locale ?? undefined, options);
    } catch (err) {
      if (!locale || !(err instanceof RangeError)) throw err;
      formatter = new Intl.DateTimeFormat(undefined, options);
    }
    formatters.set(key, formatter);
  }
  return formatter;
}

export type Instant = number | Date;

function toDate(t: Instant): Date {
  return t instanceof Date ? t : new Date(t);
}

// One part ("month", "weekday", "dayPeriod" …) of the date formatted with the
// options; empty text when the formatting has no such part.
export function localePartText(
  locale: string | null | undefined,
  date: Instant,
  type: Intl.DateTimeFormatPartTypes,
  options: Intl.DateTimeFormatOptions,
): string {
  const formatter = cachedDateTimeFormat(locale, `part|${type}|${JSON.stringify(options)}`, options);
  return formatter.formatToParts(toDate(date)).find((p) => p.type === type)?.value ?? "";
}

function padded(value: number, width: number): string {
  return String(value).padStart(width, "0");
}

function isAsciiLetter(c: string): boolean {
  return (c >= "A" && c <= "Z") || (c >= "a" && c <= "z");
}

function field(letter: string, n: number, d: Date, locale: string | null | undefined): string {
  const hour = d.getHours();
  switch (letter) {
    case "y":
      return n === 2 ? padded(d.getFullYear() % 100, 2) : padded(d.getFullYear(), n);
    case "M":
    case "L":
      if (n <= 2) return padded(d.getMonth() + 1, n);
      // Taken from a day-and-month text, so declining languages get the declined form.
      return localePartText(locale, d, "month", { day: "numeric", month: n === 3 ? "short" : "long" });
    case "d":
      return padded(d.getDate(), n);
    case "E":
    case "c":
    case "e":
      return localePartText(locale, d, "weekday", { weekday: n >= 4 ? "long" : "short" });
    case "H":
      return padded(hour, n);
    case "k":
      return padded(hour === 0 ? 24 : hour, n);
    case "h":
      return padded(hour % 12 === 0 ? 12 : hour % 12, n);
    case "K":
      return padded(hour % 12, n);
    case "m":
      return padded(d.getMinutes(), n);
    case "s":
      return padded(d.getSeconds(), n);
    case "a":
    case "b":
    case "B":
      return localePartText(locale, d, "dayPeriod", { hour: "numeric", hour12: true });
    default:
      return letter.repeat(n);
  }
}

// The text of a date by a locale pattern: runs of one letter are fields,
// apostrophes quote literal text ('' is one apostrophe), anything else is copied.
export function formatPattern(pattern: string, date: Instant, locale?: string | null): string {
  const d = toDate(date);
  let out = "";
  let i = 0;
  while (i < pattern.length) {
    const c = pattern[i]!;
    if (c === "'") {
      if (pattern[i + 1] === "'") {
        out += "'";
        i += 2;
        continue;
      }
      i++;
      while (i < pattern.length) {
        if (pattern[i] === "'") {
          if (pattern[i + 1] === "'") {
            out += "'";
            i += 2;
            continue;
          }
          i++;
          break;
        }
        out += pattern[i];
        i++;
      }
      continue;
    }
    if (!isAsciiLetter(c)) {
      out += c;
      i++;
      continue;
    }
    let j = i;
    while (pattern[j] === c) j++;
    out += field(c, j - i, d, locale);
    i = j;
  }
  return out;
}

export type DateKind = "time" | "date" | "dayMonth" | "full";

const kindOptions: Record<DateKind, Intl.DateTimeFormatOptions> = {
  time: { hour: "numeric", minute: "2-digit" },
  dayMonth: { day: "numeric", month: "short" },
  date: { day: "numeric", month: "numeric", year: "numeric" },
  full: { weekday: "short", day: "numeric", month: "short", year: "numeric", hour: "numeric", minute: "2-digit" },
};

// The date by the shell's pattern of that kind, else by the page's formatting.
export function formatDateKind(kind: DateKind, date: Instant): string {
  const pattern = dateFormats[kind];
  if (pattern) return formatPattern(pattern, date, dateFormats.locale);
  return cachedDateTimeFormat(dateFormats.locale, kind, kindOptions[kind]).format(toDate(date));
}

// The time by the shell's pattern, or null when the shell gave none.
export function shellTimeText(date: Instant): string | null {
  return dateFormats.time ? formatPattern(dateFormats.time, date, dateFormats.locale) : null;
}
