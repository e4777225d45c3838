// A reload answers with new event objects even when nothing changed, and a
// crowded week has thousands of blocks: laying a day out again must not make
// every block draw again. `keepEqualBlocks` hands back the earlier block
// object wherever the new one says the same, so the memoised blocks skip;
// `keepEqualEvents` does the same for the events of a reply, so a day whose
// events all stayed is not laid out again at all.
import { eventKeyText, type CalendarEvent } from "./events";
import type { TimeBlock } from "./timeGrid";

// Plain data as read from a reply: values, arrays and records.
function sameValue(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  if (Array.isArray(a)) {
    const other = b as unknown[];
    return a.length === other.length && a.every((v, i) => sameValue(v, other[i]));
  }
  return sameRecord(a, b);
}

function sameRecord(a: object | undefined, b: object | undefined): boolean {
  if (a === b) return true;
  if (!a || !b) return false;
  const keys = Object.keys(a);
  if (keys.length !== Object.keys(b).length) return false;
  return keys.every((k) => Object.hasOwn(b, k) && sameValue((a as Record<string, unknown>)[k], (b as Record<string, unknown>)[k]));
}

export function sameBlock(a: TimeBlock, b: TimeBlock): boolean {
  return (
    a.key === b.key &&
    a.title === b.title &&
    a.start === b.start &&
    a.end === b.end &&
    a.top === b.top &&
    a.height === b.height &&
    a.column === b.column &&
    a.columns === b.columns &&
    a.draft === b.draft &&
    sameRecord(a.invite, b.invite) &&
    sameRecord(a.event, b.event)
  );
}

export function keepEqualBlocks(before: readonly TimeBlock[] | undefined, next: TimeBlock[]): TimeBlock[] {
  if (!before || before.length === 0) return next;
  const old = new Map(before.map((b) => [b.key, b]));
  return next.map((b) => {
    const kept = old.get(b.key);
    return kept && sameBlock(kept, b) ? kept : b;
  });
}

export function keepEqualEvents<T extends CalendarEvent>(before: readonly T[] | undefined, next: T[]): T[] {
  if (!before || before.length === 0) return next;
  const old = new Map(before.map((e) => [eventKeyText(e), e]));
  return next.map((e) => {
    const kept = old.get(eventKeyText(e));
    return kept && sameRecord(kept, e) ? kept : e;
  });
}
