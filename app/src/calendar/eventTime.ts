// An event's start in ms: an all-day "YYYY-MM-DD" date is local midnight,
// anything else is read as a date-time.
//
// A crowded week reads each of thousands of times several times over (split
// by day, laid out, labelled), so a date-time that names its own offset is
// read once: it means the same instant in every zone. Local dates and
// date-times without an offset are read each time (the zone may change).
const withOffset = /(?:Z|[+-]\d{2}:?\d{2})$/;
const readTimes = new Map<string, number>();
const keptTimes = 20_000;

export function eventTime(start: string, allDay: boolean): number {
  if (!allDay) {
    const kept = readTimes.get(start);
    if (kept !== undefined) return kept;
  }
  const day = /^(\d{4})-(\d{2})-(\d{2})$/.exec(start.trim());
  if (day) return new Date(Number(day[1]), Number(day[2]) - 1, Number(day[3])).getTime();
  // An all-day start written as a date-time still counts from its own day.
  if (allDay) {
    const at = new Date(Date.parse(start));
    return new Date(at.getFullYear(), at.getMonth(), at.getDate()).getTime();
  }
  const t = Date.parse(start);
  if (withOffset.test(start)) {
    if (readTimes.size >= keptTimes) readTimes.clear();
    readTimes.set(start, t);
  }
  return t;
}
