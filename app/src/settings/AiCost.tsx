// What the AI requests have cost, month by month: a strip of month cards that
// snaps to each, a pager and the arrow keys to move between them, and the
// total under it.
import { useEffect, useMemo, useRef, useState } from "react";
import { ChevronLeft, ChevronRight } from "lucide-react";
import { IconButton } from "../core/IconButton";
import { sidecar } from "../core/sidecar";
import {
  formatTokenCount,
  formatUsd,
  groupUsageByMonth,
  usageCostText,
  usageMonthLabel,
  usageSinceLabel,
  type AiUsage,
  type UsageMonth,
} from "./aiCost";

const messageOf = (err: unknown) => (err instanceof Error ? err.message : String(err));

// The card whose left edge is nearest the strip's scroll position; the first on a tie.
export function monthInView(cardLefts: readonly number[], scrollLeft: number): number {
  let best = 0;
  for (let i = 1; i < cardLefts.length; i++) {
    if (Math.abs(cardLefts[i] - scrollLeft) < Math.abs(cardLefts[best] - scrollLeft)) best = i;
  }
  return best;
}

// Where the arrow keys belong to the control that has the focus.
function keysTakenBy(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable) return true;
  if (target.closest("input, textarea, select, [contenteditable=''], [contenteditable='true']")) return true;
  return target.closest("[role=listbox], [role=menu], [role=menubar]") !== null;
}

function reducedMotion(): boolean {
  return typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches;
}

function MonthCard({ group, several }: { group: UsageMonth; several: boolean }) {
  const label = usageMonthLabel(group.month);
  const anyPriced = group.models.some((line) => line.costUsd !== null);
  return (
    <section
      aria-label={label}
      data-month-card=""
      className={`shrink-0 snap-start rounded-[10px] border border-line bg-surface p-4 ${
        several ? "w-[70%] min-w-[15rem]" : "w-full"
      }`}
    >
      <div className="text-xs text-muted">{label}</div>
      <div className="mt-1 text-2xl font-semibold text-ink tabular-nums">
        {usageCostText({ amount: group.priced, unpriced: group.unpriced, anyPriced })}
      </div>
      <div className="mt-1 text-xs text-muted tabular-nums">
        {formatTokenCount(group.tokens)} tokens · {group.calls} {group.calls === 1 ? "request" : "requests"}
      </div>
      {group.models.length > 1 && (
        <ul className="mt-3 space-y-1 text-xs">
          {group.models.map((line) => (
            <li key={line.model} className="flex justify-between gap-3">
              <span className="truncate font-mono text-ink">{line.model}</span>
              <span className="text-muted tabular-nums">
                {line.costUsd === null ? "price unknown" : formatUsd(line.costUsd)}
              </span>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

export function AiCost() {
  const [usage, setUsage] = useState<AiUsage | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [index, setIndex] = useState(0);
  const strip = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let live = true;
    sidecar.call<AiUsage>("ai.usage").then(
      (answer) => live && setUsage(answer),
      (err: unknown) => live && setError(messageOf(err)),
    );
    return () => {
      live = false;
    };
  }, []);

  const months = useMemo(() => groupUsageByMonth(usage?.lines ?? []), [usage]);
  const count = months.length;

  const moveTo = (next: number) => {
    const target = Math.max(0, Math.min(count - 1, next));
    setIndex(target);
    const el = strip.current;
    const card = el?.querySelectorAll<HTMLElement>("[data-month-card]")[target];
    if (!el || !card) return;
    const left = card.offsetLeft - el.offsetLeft;
    if (typeof el.scrollTo === "function") el.scrollTo({ left, behavior: reducedMotion() ? "auto" : "smooth" });
    else el.scrollLeft = left;
  };
  const moveRef = useRef(moveTo);
  moveRef.current = moveTo;
  const indexRef = useRef(index);
  indexRef.current = index;

  useEffect(() => {
    if (count < 2) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "ArrowLeft" && event.key !== "ArrowRight") return;
      if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
      if (keysTakenBy(event.target)) return;
      event.preventDefault();
      moveRef.current(indexRef.current + (event.key === "ArrowLeft" ? -1 : 1));
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [count]);

  const onScroll = () => {
    const el = strip.current;
    if (!el) return;
    const lefts = [...el.querySelectorAll<HTMLElement>("[data-month-card]")].map((c) => c.offsetLeft - el.offsetLeft);
    setIndex(monthInView(lefts, el.scrollLeft));
  };

  if (!error && count === 0) return null;

  const anyPriced = months.some((m) => m.models.some((line) => line.costUsd !== null));
  const total = usageCostText({
    amount: months.reduce((sum, m) => sum + m.priced, 0),
    unpriced: months.some((m) => m.unpriced),
    anyPriced,
  });
  const since = usage?.since ? ` since ${usageSinceLabel(usage.since)}. ` : ". ";
  const note = error ?? `${total}${since}Estimated from Anthropic's list prices; your provider's bill is the final word.`;

  return (
    <div className="my-3">
      <div className="mb-2 flex items-center justify-between">
        <h3 className="text-xs font-semibold text-muted">Cost</h3>
        {count > 1 && (
          <div className="flex items-center gap-1">
            <IconButton label="Newer month" icon={ChevronLeft} disabled={index === 0} onClick={() => moveTo(index - 1)} />
            {months.map((m, i) => (
              <button
                key={m.month}
                type="button"
                aria-label={usageMonthLabel(m.month)}
                aria-current={i === index ? "true" : undefined}
                onClick={() => moveTo(i)}
                className={`size-2 rounded-full focus-visible:outline-2 focus-visible:outline-accent ${
                  i === index ? "bg-accent" : "bg-line"
                }`}
              />
            ))}
            <IconButton
              label="Older month"
              icon={ChevronRight}
              disabled={index === count - 1}
              onClick={() => moveTo(index + 1)}
            />
          </div>
        )}
      </div>
      {count > 0 && (
        <div ref={strip} onScroll={onScroll} className="flex snap-x snap-mandatory gap-3 overflow-x-auto">
          {months.map((m) => (
            <MonthCard key={m.month} group={m} several={count > 1} />
          ))}
        </div>
      )}
      <p className={`mt-2 text-xs ${error ? "text-danger" : "text-muted"}`}>{note}</p>
    </div>
  );
}
