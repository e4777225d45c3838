// Reminder choices of the event forms: the offsets offered, the order in
// which "Add reminder" picks the next, each provider's limit, and the labels.

// Minutes before the start.
export const reminderChoices = [0, 5, 10, 15, 30, 60, 1440] as const;
export const reminderAddOrder = [10, 30, 5, 0, 60, 15, 1440] as const;

// Outlook keeps one reminder per event.
export function maxReminders(provider: string | undefined): number {
  return provider === "outlook" ? 1 : 5;
}

export function reminderLabel(minutes: number): string {
  if (minutes === 0) return "At the start";
  if (minutes % 1440 === 0) {
    const days = minutes / 1440;
    return `${days} ${days === 1 ? "day" : "days"} before`;
  }
  if (minutes % 60 === 0) {
    const hours = minutes / 60;
    return `${hours} ${hours === 1 ? "hour" : "hours"} before`;
  }
  return `${minutes} min before`;
}

// A reminder list as it goes out: no repeats, the largest offset first.
export function cleanReminders(list: readonly number[]): number[] {
  return [...new Set(list)].sort((a, b) => b - a);
}

// The offset "Add reminder" appends: the first of the add order not yet there.
export function nextReminder(list: readonly number[]): number | undefined {
  return reminderAddOrder.find((m) => !list.includes(m));
}
