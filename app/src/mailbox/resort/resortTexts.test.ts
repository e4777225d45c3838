// @vitest-environment node
import { expect, test } from "vitest";
import { costText, durationEstimateText, threadCountText } from "./resortTexts";

const part = (costUsd: number | null, tokens = 0) => ({ costUsd, inputTokens: tokens, outputTokens: 0 });

test.each([
  [part(0), null],
  [part(0.004), "Under a cent"],
  [part(0.25), "About 25 cents"],
  // 0.285 × 100 is 28.499… in binary; halves go upwards on the decimal value.
  [part(0.285), "About 29 cents"],
  [part(0.995), "About 100 cents"],
  [part(1.5), "About $1.50"],
  [part(1.005), "About $1.01"],
  [part(null, 1_250), "About 1K tokens"],
  [part(null, 400), "About 1K tokens"],
  [part(null, 2_500_000), "About 2.5M tokens"],
])("costText %j → %s", (estimate, text) => {
  expect(costText(estimate)).toBe(text);
});

test.each([
  [12, "under a minute"],
  [13, "about 2 minutes"],
  [100, "about 9 minutes"],
  [0, "under a minute"],
])("durationEstimateText(%i) → %s", (calls, text) => {
  expect(durationEstimateText(calls)).toBe(text);
});

test("threadCountText groups thousands and says one thread", () => {
  expect(threadCountText(1234)).toBe("1,234 threads");
  expect(threadCountText(1)).toBe("1 thread");
  expect(threadCountText(0)).toBe("0 threads");
});
