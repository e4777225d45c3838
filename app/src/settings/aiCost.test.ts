import { expect, test } from "vitest";
import { formatTokenCount, formatUsd, groupUsageByMonth, usageCostText, usageMonthLabel, usageSinceLabel } from "./aiCost";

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

test("lines group by month in the order the months first appear, with the month's sums", () => {
  const line = (month: string, model: string, costUsd: number | null) => ({
    month,
    model,
    costUsd,
    inputTokens: 1000,
    outputTokens: 234,
    calls: 2,
  });
  const groups = groupUsageByMonth([line("2026-12", "a", 0.004), line("2026-11", "a", 1), line("2026-12", "b", null)]);
  expect(groups.map((g) => [g.month, g.models.map((l) => l.model)])).toEqual([
    ["2026-12", ["a", "b"]],
    ["2026-11", ["a"]],
  ]);
  expect(groups[0]).toMatchObject({ priced: 0.004, unpriced: true, tokens: 2468, calls: 4 });
  expect(groups[1]).toMatchObject({ priced: 1, unpriced: false });
  // A priced line under a cent beside an unpriced one.
  const first = groups[0];
  expect(usageCostText({ amount: first.priced, unpriced: first.unpriced, anyPriced: true })).toBe("under $0.01 + unpriced");
});

test("the record's start date names the year only outside the current one", () => {
  const now = new Date(2026, 11, 14);
  expect(usageSinceLabel("2026-03-03", now)).toBe("3 Mar");
  expect(usageSinceLabel("2025-03-03", now)).toBe("3 Mar 2025");
});
