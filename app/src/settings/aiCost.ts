// The figures of the AI cost card: amounts, token counts and month names.

export interface AiUsageLine {
  // "YYYY-MM"
  month: string;
  model: string;
  // null for a model without a known price.
  costUsd: number | null;
  inputTokens: number;
  outputTokens: number;
  calls: number;
}

export interface AiUsage {
  lines: AiUsageLine[];
  // "YYYY-MM-DD": when the record began.
  since?: string;
}

export interface UsageMonth {
  month: string;
  models: AiUsageLine[];
  // The sum of the known costs.
  priced: number;
  // Some line has no price.
  unpriced: boolean;
  tokens: number;
  calls: number;
}

// One group per month, in the order each month first appears.
export function groupUsageByMonth(lines: readonly AiUsageLine[]): UsageMonth[] {
  const groups = new Map<string, UsageMonth>();
  for (const line of lines) {
    let group = groups.get(line.month);
    if (!group) {
      group = { month: line.month, models: [], priced: 0, unpriced: false, tokens: 0, calls: 0 };
      groups.set(line.month, group);
    }
    group.models.push(line);
    if (line.costUsd === null) group.unpriced = true;
    else group.priced += line.costUsd;
    group.tokens += line.inputTokens + line.outputTokens;
    group.calls += line.calls;
  }
  return [...groups.values()];
}

export function formatUsd(amount: number): string {
  if (amount === 0) return "$0";
  if (amount < 0.01) return "under $0.01";
  return `$${amount.toFixed(2)}`;
}

// Rounding to thousands can reach 1000K; that reads as millions instead.
export function formatTokenCount(count: number): string {
  if (count >= 1_000_000 || Math.round(count / 1000) >= 1000) return `${(count / 1_000_000).toFixed(1)}M`;
  if (count >= 1000) return `${Math.round(count / 1000)}K`;
  return String(count);
}

export function usageMonthLabel(month: string, now: Date = new Date()): string {
  const [year, index] = month.split("-").map(Number);
  const name = new Date(Date.UTC(year, index - 1, 1)).toLocaleString("en-GB", { month: "long", timeZone: "UTC" });
  return year === now.getFullYear() ? name : `${name} ${year}`;
}

export function usageCostText({ amount, unpriced, anyPriced }: { amount: number; unpriced: boolean; anyPriced: boolean }): string {
  if (unpriced && !anyPriced) return "Price unknown";
  return unpriced ? `${formatUsd(amount)} + unpriced` : formatUsd(amount);
}

// "3 Mar" in the current year, "3 Mar 2025" before it.
export function usageSinceLabel(day: string, now: Date = new Date()): string {
  const [year, month, date] = day.split("-").map(Number);
  const text = new Date(Date.UTC(year, month - 1, date)).toLocaleString("en-GB", {
    day: "numeric",
    month: "short",
    timeZone: "UTC",
  });
  return year === now.getFullYear() ? text : `${text} ${year}`;
}
