// What the calendar settings know of calendar files and links: how many
// events a file holds, the host a link is shown by, and the sentences an
// import ends with.

// The largest calendar file the import reads (the engine refuses more too).
export const calendarFileMaxBytes = 5 * 1024 * 1024;

// The events of an iCalendar text. A changed occurrence of a series is a
// VEVENT of its own with a RECURRENCE-ID; it is the series' event, not another.
export function countIcsEvents(ics: string): number {
  const pieces = ics.split(/BEGIN:VEVENT/i).slice(1);
  let count = 0;
  for (const piece of pieces) {
    const end = piece.search(/END:VEVENT/i);
    const body = end === -1 ? piece : piece.slice(0, end);
    if (!body.split(/\r?\n/).some((line) => /^RECURRENCE-ID/i.test(line))) count++;
  }
  return count;
}

// The host a link is shown by, or the link itself when it is not a URL.
export function linkHost(link: string): string {
  try {
    const host = new URL(link).hostname;
    return host === "" ? link : host;
  } catch {
    return link;
  }
}

export interface CalendarImportCounts {
  added: number;
  once: number;
  skipped: number;
}

// The sentences reporting an import into `label` (null: the target is gone).
export function importResultText(counts: CalendarImportCounts, label: string | null): string {
  const parts = [`Added ${counts.added} ${counts.added === 1 ? "event" : "events"} to ${label ?? "your calendar"}.`];
  if (counts.once !== 0) {
    const one = counts.once === 1;
    parts.push(
      `${counts.once} repeating ${one ? "event was" : "events were"} added once: the calendar can't repeat ${one ? "it" : "them"} that way.`,
    );
  }
  if (counts.skipped !== 0) {
    parts.push(`${counts.skipped} left out (already there, or one changed occurrence of a series).`);
  }
  return parts.join(" ");
}
