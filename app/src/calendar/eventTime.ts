// An event's start in ms: an all-day "YYYY-MM-DD" date is local midnight,
// anything else is read as a date-time.
export function eventTime(start: string, allDay: boolean): number {
  const day = /^(\d{4})-(\d{2})-(\d{2})$/.exec(start.trim());
  if (day) return new Date(Number(day[1]), Number(day[2]) - 1, Number(day[3])).getTime();
  // An all-day start written as a date-time still counts from its own day.
  if (allDay) {
    const at = new Date(Date.parse(start));
    return new Date(at.getFullYear(), at.getMonth(), at.getDate()).getTime();
  }
  return Date.parse(start);
}
