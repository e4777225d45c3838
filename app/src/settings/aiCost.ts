// The figures of the AI cost card: amounts, token counts and month names.

export interface UsageLine {
  // "YYYY-MM"
  month: string;
  model: string;
  tokens: number;
  calls: number;
  // Absent for a model without a known price.
  costUsd?: number;
}

export interface UsageMonth {
  month: string;
  lines: UsageLine[];
}

// One group per month, in the order each month first appears.
export function groupUsageByMonth(lines: readonly UsageLine[]): UsageMonth[] {
  const groups = new Map<string, UsageLine[]>();
  for (const line of lines) {
    const group = groups.get(line.month);
    if (group) group.push(line);
    else groups.set(line.month, [line]);
  }
  return [...groups].map(([month, monthLines]) => ({ month, lines: monthLines }));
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
