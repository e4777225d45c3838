import { expect, test } from "vitest";
import { formatTokenCount, formatUsd, groupUsageByMonth, usageCostText, usageMonthLabel } from "./aiCost";

test.each([
  [0, "$0"],
  [0.004, "under $0.01"],
  [0.01, "$0.01"],
  [12.345, "$12.35"],
])("formatUsd(%d) is %s", (amount, text) => expect(formatUsd(amount)).toBe(text));

test.each([
  [999, "999"],
  [12_345, "12K"],
  [999_499, "999K"],
  [999_999, "1.0M"],
  [1_234_567, "1.2M"],
])("formatTokenCount(%d) is %s", (count, text) => expect(formatTokenCount(count)).toBe(text));

test.each([
  [{ amount: 1.5, unpriced: true, anyPriced: true }, "$1.50 + unpriced"],
  [{ amount: 0, unpriced: true, anyPriced: false }, "Price unknown"],
  [{ amount: 0.004, unpriced: false, anyPriced: true }, "under $0.01"],
])("usageCostText(%o) is %s", (cost, text) => expect(usageCostText(cost)).toBe(text));

test("month labels name the year only outside the current one", () => {
  const now = new Date(2026, 11, 14);
  expect(usageMonthLabel("2026-12", now)).toBe("December");
  expect(usageMonthLabel("2025-01", now)).toBe("January 2025");
});

test("lines group by month in the order the months first appear", () => {
  const line = (month: string, model: string) => ({ month, model, tokens: 1, calls: 1 });
  const groups = groupUsageByMonth([line("2026-12", "a"), line("2026-11", "a"), line("2026-12", "b")]);
  expect(groups.map((g) => [g.month, g.lines.map((l) => l.model)])).toEqual([
    ["2026-12", ["a", "b"]],
    ["2026-11", ["a"]],
  ]);
});
