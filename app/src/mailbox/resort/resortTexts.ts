// The re-sort offer's figures in words: how many threads, what it costs and
// how long it takes.
import type { ResortEstimatePart } from "../api";

// Seconds one AI request of the sorting takes, for the duration text.
export const secondsPerCall = 5;

export function threadCountText(n: number): string {
  return `${n.toLocaleString("en-GB")} ${n === 1 ? "thread" : "threads"}`;
}

// Rounds half upwards on the decimal value, so 28.5 (written as 0.285 × 100,
// which is 28.499… in binary) becomes 29.
function roundHalfUp(value: number): number {
  return Math.round(Number(value.toPrecision(12)));
}

// Null when the sorting is free.
export function costText(part: Pick<ResortEstimatePart, "costUsd" | "inputTokens" | "outputTokens">): string | null {
  const { costUsd } = part;
  if (costUsd === 0) return null;
  if (costUsd === null) {
    const n = part.inputTokens + part.outputTokens;
    if (n >= 1_000_000) return `About ${(n / 1_000_000).toFixed(1)}M tokens`;
    return `About ${Math.max(1, Math.round(n / 1_000))}K tokens`;
  }
  if (costUsd < 0.01) return "Under a cent";
  const cents = roundHalfUp(costUsd * 100);
  if (costUsd < 1) return `About ${cents} cents`;
  return `About $${(cents / 100).toFixed(2)}`;
}

export function durationEstimateText(calls: number): string {
  const minutes = Math.ceil((calls * secondsPerCall) / 60);
  return minutes <= 1 ? "under a minute" : `about ${minutes} minutes`;
}
