// A reload answers with new event objects even when nothing changed, and a
// crowded week has thousands of blocks: laying a day out again must not make
// every block draw again. `keepEqualBlocks` hands back the earlier block
// object wherever the new one says the same, so the memoised blocks skip.
import type { TimeBlock } from "./timeGrid";

function sameValue(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  return JSON.stringify(a) === JSON.stringify(b);
}

function sameRecord(a: object | undefined, b: object | undefined): boolean {
  if (a === b) return true;
  if (!a || !b) return false;
  const keys = Object.keys(a);
  if (keys.length !== Object.keys(b).length) return false;
  return keys.every((k) => sameValue((a as Record<string, unknown>)[k], (b as Record<string, unknown>)[k]));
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
