// Date headings of the thread list: each date group is headed once, at its
// first thread, walking from the top and skipping pinned threads.
import { type DateGroup, dateGroupOf, dateGroups } from "../core/dates";
import type { ThreadSummary } from "./api";

export const dateGroupLabels: Readonly<Record<DateGroup, string>> = {
  today: "Today",
  yesterday: "Yesterday",
  week: "Last 7 days",
  earlier: "Earlier",
};

export interface DateHeading {
  index: number;
  group: DateGroup;
  // The rows from this heading up to the next heading (or the end), exclusive.
  end: number;
}

// The headings by row index; none when the list shows none (search, Snoozed).
export function dateHeadings(threads: readonly ThreadSummary[], today: number): DateHeading[] {
  const headings: DateHeading[] = [];
  let latest = -1;
  for (let i = 0; i < threads.length; i++) {
    const t = threads[i]!;
    if (t.pinned === 1) continue;
    const rank = dateGroups.indexOf(dateGroupOf(t.last_message_at, today));
    if (rank <= latest) continue;
    latest = rank;
    headings.push({ index: i, group: dateGroups[rank]!, end: threads.length });
    if (rank === dateGroups.length - 1) break;
  }
  for (let h = 0; h < headings.length - 1; h++) headings[h]!.end = headings[h + 1]!.index;
  return headings;
}
