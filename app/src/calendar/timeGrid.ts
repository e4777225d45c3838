// The time grid of the day panel and the week view: where a time sits in a
// day column, how overlapping events share the column, and how much text a
// block has room for.
import type { CSSProperties } from "react";
import { currentDateFormats, formatClock, type DateFormats } from "../core/dates";
import type { CalendarEvent } from "./events";
import { eventTime } from "./eventTime";
import type { InvitationInfo } from "./invitation";

// Pixels per hour; a day column is 24 hours high whatever the day's length.
export const hourHeight = 44;
export const dayColumnHeight = 24 * hourHeight;
const quarterHeight = hourHeight / 4;
const halfHourHeight = hourHeight / 2;

// The local midnight after the one that begins `day`.
export function nextMidnight(day: number): number {
  const d = new Date(day);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() + 1).getTime();
}

// Where a time sits in the column of the day that begins at `day`: by the
// wall clock on that date, so 10:00 is on the 10:00 line on a day the clocks
// change too. Times before the day or after its end count on by elapsed time.
export function gridOffset(t: number, day: number): number {
  return offsetInDay(t, day, t < day ? day : nextMidnight(day));
}

// gridOffset with the day's end given: a crowded day places thousands of
// times, and the local calendar is read only on a day the clocks change (on
// any other day the wall clock is the time since midnight).
function offsetInDay(t: number, day: number, end: number): number {
  if (t < day) return ((t - day) / 3_600_000) * hourHeight;
  if (t >= end) return dayColumnHeight + ((t - end) / 3_600_000) * hourHeight;
  if (end - day === 86_400_000) return ((t - day) / 3_600_000) * hourHeight;
  const d = new Date(t);
  const hours = d.getHours() + d.getMinutes() / 60 + d.getSeconds() / 3600 + d.getMilliseconds() / 3_600_000;
  return hours * hourHeight;
}

// The time at an offset of the day's column (the inverse of gridOffset within
// the day; 24 × 44 px is the next midnight).
export function gridTime(offset: number, day: number): number {
  const d = new Date(day);
  const wallMs = Math.round((Math.min(Math.max(offset, 0), dayColumnHeight) / hourHeight) * 3_600_000);
  // The constructor reads the milliseconds as wall-clock time on that date.
  return new Date(d.getFullYear(), d.getMonth(), d.getDate(), 0, 0, 0, wallMs).getTime();
}

export type BlockDraft = "editing" | "pending";

// What a view hands to the layout: an event, the invitation, a draft or a
// creation range, or a create waiting for its countdown.
export interface GridItem {
  key: string;
  title: string;
  start: number;
  end: number;
  event?: CalendarEvent;
  invite?: InvitationInfo;
  draft?: BlockDraft;
}

export interface TimeBlock extends GridItem {
  top: number;
  height: number;
  column: number;
  columns: number;
}

export interface OverlapColumn {
  column: number;
  columns: number;
}

interface Span {
  start: number;
  end: number;
}

// Columns of overlapping spans: sorted by start (the longer first at equal
// starts), each takes the lowest column free at its start; a cluster closes
// once a span starts at or after the end of all before it. Calls `place` in
// sweep order, `closed` with each cluster and its number of columns, and
// returns the sweep order.
function sweep<T extends Span>(
  spans: readonly T[],
  place: (span: T, column: number) => void,
  closed: (cluster: readonly T[], columns: number) => void,
): T[] {
  const order = [...spans].sort((a, b) => a.start - b.start || b.end - a.end);
  let cluster: T[] = [];
  // The end of the last span placed in each column of the cluster: starts
  // only grow, so a column is free at a start at or after its last end. A
  // crowded day (hundreds of events, dozens at once) is placed without a set
  // or a list of the running spans per event.
  const columnEnds: number[] = [];
  let clusterEnd = -Infinity;
  const close = () => {
    if (cluster.length > 0) closed(cluster, columnEnds.length || 1);
    cluster = [];
    columnEnds.length = 0;
  };
  for (const span of order) {
    if (cluster.length > 0 && span.start >= clusterEnd) close();
    let column = 0;
    while (column < columnEnds.length && columnEnds[column]! > span.start) column++;
    columnEnds[column] = span.end;
    place(span, column);
    cluster.push(span);
    clusterEnd = Math.max(clusterEnd, span.end);
  }
  close();
  return order;
}

// The day panel's layout of one day: the items that touch it, clipped to it,
// with their columns and positions, the earliest first.
export function layoutDayBlocks(items: readonly GridItem[], day: number): TimeBlock[] {
  const dayEnd = nextMidnight(day);
  const clipped: TimeBlock[] = [];
  for (const item of items) {
    if (!(item.start < dayEnd && Math.max(item.end, item.start + 1) > day)) continue;
    const start = Math.max(item.start, day);
    const end = Math.min(Math.max(item.end, start), dayEnd);
    // Every block has the same fields in the same order: a crowded day's
    // thousands of blocks are sorted and placed at the speed of one shape
    // (a spread that writes over fields it copied makes each a slow one).
    clipped.push({
      key: item.key,
      title: item.title,
      start,
      end,
      event: item.event,
      invite: item.invite,
      draft: item.draft,
      top: 0,
      height: 0,
      column: 0,
      columns: 1,
    });
  }
  return sweep(
    clipped,
    (block, column) => {
      block.column = column;
      block.top = offsetInDay(block.start, day, dayEnd);
      block.height = Math.max(20, offsetInDay(block.end, day, dayEnd) - block.top);
    },
    (cluster, columns) => {
      for (const block of cluster) block.columns = columns;
    },
  );
}

// The week view's layout of one column: for each range, in the given order,
// its column and the number of columns of its cluster.
export function overlapColumns(ranges: readonly Span[]): OverlapColumn[] {
  const spans = ranges.map((r, index) => ({ start: r.start, end: r.end, index }));
  const out: OverlapColumn[] = spans.map(() => ({ column: 0, columns: 1 }));
  sweep(
    spans,
    (span, column) => {
      out[span.index]!.column = column;
    },
    (cluster, columns) => {
      for (const span of cluster) out[span.index]!.columns = columns;
    },
  );
  return out;
}

const lineHeight = 13.75;

// Title lines and whether the time line fits a block drawn `height` px high.
export function fitBlockLines(height: number): { titleLines: number; time: boolean } {
  const lines = Math.max(1, Math.floor((height - 4) / lineHeight));
  return lines >= 2 ? { titleLines: lines - 1, time: true } : { titleLines: 1, time: false };
}

export function lineClampStyle(lines: number): CSSProperties {
  if (lines <= 1) return { whiteSpace: "nowrap", overflow: "hidden", textOverflow: "ellipsis" };
  return {
    display: "-webkit-box",
    WebkitLineClamp: lines,
    WebkitBoxOrient: "vertical",
    overflow: "hidden",
    overflowWrap: "anywhere",
  };
}

// "9:00–10:00": the event's own times (not the clipped ones), else the block's.
export function blockTimeText(block: Pick<TimeBlock, "start" | "end" | "event">): string {
  if (block.event) {
    const { start, end, allDay } = block.event;
    return `${clockText(eventTime(start, allDay))}–${clockText(eventTime(end, allDay))}`;
  }
  return `${clockText(block.start)}–${clockText(block.end)}`;
}

// A crowded grid names the same few quarter hours thousands of times; the
// texts are kept until the date formats change.
let clockTexts: { formats: DateFormats | null; texts: Map<number, string> } = { formats: null, texts: new Map() };

function clockText(t: number): string {
  const formats = currentDateFormats();
  if (clockTexts.formats !== formats || clockTexts.texts.size > 4096) clockTexts = { formats, texts: new Map() };
  let text = clockTexts.texts.get(t);
  if (text === undefined) {
    text = formatClock(t);
    clockTexts.texts.set(t, text);
  }
  return text;
}

// The creation gesture in grid offsets (a quarter hour is 11 px): the range a
// press at `anchor` px and a pointer now at `current` px mark, as times.
export function creationRange(anchor: number, current: number, day: number): { start: number; end: number } {
  const from = Math.floor(anchor / quarterHeight);
  const to = Math.min(Math.max(Math.round(current / quarterHeight), 0), 96);
  const [first, last] = to > from ? [from, Math.max(to, from + 1)] : [to, from + 1];
  return { start: gridTime(first * quarterHeight, day), end: gridTime(last * quarterHeight, day) };
}

// The half hour under a click at `offset` px.
export function halfHourAt(offset: number, day: number): number {
  return gridTime(Math.floor(offset / halfHourHeight) * halfHourHeight, day);
}
