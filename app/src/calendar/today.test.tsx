import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import { useDayChange } from "./today";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

test("useDayChange reports the previous and the new day a second after midnight", () => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2025, 2, 12, 23, 59, 50));
  const changes: [number, number][] = [];
  const { result } = renderHook(() => useDayChange((before, now) => changes.push([before, now])));
  expect(result.current).toBe(new Date(2025, 2, 12).getTime());
  act(() => void vi.advanceTimersByTime(10_000));
  expect(changes).toEqual([]);
  act(() => void vi.advanceTimersByTime(1_000));
  expect(changes).toEqual([[new Date(2025, 2, 12).getTime(), new Date(2025, 2, 13).getTime()]]);
  expect(result.current).toBe(new Date(2025, 2, 13).getTime());
});
