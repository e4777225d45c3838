// The repeat rules the event form offers for a day: iCalendar RRULE values
// (without the property name) with their labels.

const dayCodes = ["SU", "MO", "TU", "WE", "TH", "FR", "SA"] as const;

export interface RepeatOption {
  rule: string;
  label: string;
}

// 1st, 2nd, 3rd, 4th, 11th, 12th, 13th, 21st…
export function ordinalText(n: number): string {
  const tens = n % 100;
  if (tens >= 11 && tens <= 13) return `${n}th`;
  switch (n % 10) {
    case 1:
      return `${n}st`;
    case 2:
      return `${n}nd`;
    case 3:
      return `${n}rd`;
    default:
      return `${n}th`;
  }
}

// The rules offered for the local day of `ms`, in the form's order.
export function repeatOptions(ms: number): RepeatOption[] {
  const at = new Date(ms);
  const code = dayCodes[at.getDay()]!;
  const name = new Intl.DateTimeFormat(undefined, { weekday: "long" }).format(at);
  const day = at.getDate();
  const nth = Math.ceil(day / 7);
  const month = at.getMonth() + 1;
  // The same weekday a week later falls in the next month: the last of the month.
  const last = new Date(at.getFullYear(), at.getMonth(), day + 7).getMonth() !== at.getMonth();
  const options: RepeatOption[] = [
    { rule: "FREQ=DAILY", label: "Every day" },
    { rule: "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", label: "Every weekday (Monday to Friday)" },
    { rule: `FREQ=WEEKLY;BYDAY=${code}`, label: `Every week on ${name}` },
    { rule: `FREQ=WEEKLY;INTERVAL=2;BYDAY=${code}`, label: `Every 2 weeks on ${name}` },
    { rule: `FREQ=MONTHLY;BYMONTHDAY=${day}`, label: `Every month on the ${ordinalText(day)}` },
  ];
  if (nth <= 4) options.push({ rule: `FREQ=MONTHLY;BYDAY=${nth}${code}`, label: `Every month on the ${ordinalText(nth)} ${name}` });
  if (last) options.push({ rule: `FREQ=MONTHLY;BYDAY=-1${code}`, label: `Every month on the last ${name}` });
  options.push({
    rule: `FREQ=YEARLY;BYMONTH=${month};BYMONTHDAY=${day}`,
    label: `Every year on ${new Intl.DateTimeFormat(undefined, { month: "short", day: "numeric" }).format(at)}`,
  });
  return options;
}
