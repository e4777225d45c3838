import { afterEach, expect, test, vi } from "vitest";
import { renderHook } from "@testing-library/react";
import { fetchAhead, fetchAheadDelayMs, fetchedAhead, useFetchAhead } from "./lazyParts";

afterEach(() => vi.useRealTimers());

test("the parts fetched ahead, in order; the composer and the week view wait for their first showing", () => {
  expect(fetchedAhead.map(([name]) => name)).toEqual([
    "Reader",
    "Settings",
    "SmartFolderModal",
    "AddAccountDialog",
    "PromptDialog",
    "CommandPalette",
    "SearchModal",
    "SnoozePicker",
    "Shortcuts",
  ]);
});

function fakeParts(failing: string) {
  const started: string[] = [];
  const parts = ["A", "B", "C"].map(
    (name) =>
      [
        name,
        () => {
          started.push(name);
          return name === failing ? Promise.reject(new Error("offline")) : Promise.resolve({});
        },
      ] as const,
  );
  return { parts, started };
}

// An unhandled rejection would fail the run.
test("a failed fetch neither stops the ones after it nor surfaces", async () => {
  const { parts, started } = fakeParts("A");
  fetchAhead(parts);
  expect(started).toEqual(["A", "B", "C"]);
  await new Promise((done) => setTimeout(done, 0));
});

test("the fetch starts 1500 ms after mount, and not at all after an earlier unmount", () => {
  vi.useFakeTimers();
  const first = fakeParts("");
  renderHook(() => useFetchAhead(first.parts));
  vi.advanceTimersByTime(fetchAheadDelayMs - 1);
  expect(first.started).toEqual([]);
  vi.advanceTimersByTime(1);
  expect(first.started).toEqual(["A", "B", "C"]);

  const second = fakeParts("");
  const { unmount } = renderHook(() => useFetchAhead(second.parts));
  vi.advanceTimersByTime(1000);
  unmount();
  vi.advanceTimersByTime(fetchAheadDelayMs);
  expect(second.started).toEqual([]);
});
