import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";
import type { NewEventRequest } from "./eventCreation";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const sidecar = (await import("../core/sidecar")).sidecar as unknown as FakeSidecar;
const { onUnhostedCreateFailure, useEventCreation } = await import("./useEventCreation");
const { calendarPrefsStore } = await import("../core/preferences");

const created: string[] = [];
let failWith: string | null = null;

beforeEach(() => {
  vi.useFakeTimers();
  created.length = 0;
  failWith = null;
  sidecar.setConn("connected");
  sidecar.answer({
    "calendar.create": (p) => {
      if (failWith) throw new Error(failWith);
      created.push(String(p?.title));
      return { id: "new" };
    },
  });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  expect(sidecar.unexpected).toEqual([]);
  sidecar.reset();
  calendarPrefsStore.set({ ...calendarPrefsStore.get(), lastAccount: null });
});

const request = (title: string, accountId = 3): NewEventRequest => ({
  accountId,
  title,
  start: Date.UTC(2025, 2, 10, 9),
  end: Date.UTC(2025, 2, 10, 10),
  people: [],
  seconds: 10,
});

// One act per second: each tick's timer is set after the previous one drew.
const seconds = (n: number) => {
  for (let i = 0; i < n; i++) act(() => void vi.advanceTimersByTime(1000));
};

// Lets the fake sidecar's answers and their follow-ups run.
const settle = () =>
  act(async () => {
    for (let i = 0; i < 6; i++) await Promise.resolve();
  });

function host() {
  const done = vi.fn();
  const failed = vi.fn();
  const view = renderHook(() => useEventCreation(done, failed));
  return { ...view, done, failed };
}

test("the call goes out ten seconds after saving, counting down from 10", async () => {
  const { result, done } = host();
  act(() => result.current.queue(request("Planning")));
  const shown: number[] = [];
  for (let i = 0; i < 9; i++) {
    shown.push(result.current.pending!.seconds);
    act(() => void vi.advanceTimersByTime(1000));
  }
  shown.push(result.current.pending!.seconds);
  expect(shown).toEqual([10, 9, 8, 7, 6, 5, 4, 3, 2, 1]);
  expect(created).toEqual([]);
  act(() => void vi.advanceTimersByTime(1000));
  expect(result.current.pending).toBeNull();
  await settle();
  expect(created).toEqual(["Planning"]);
  expect(done).toHaveBeenCalledTimes(1);
  expect(calendarPrefsStore.get().lastAccount).toBe(3);
});

test("Undo within the ten seconds sends nothing", async () => {
  const { result } = host();
  act(() => result.current.queue(request("Planning")));
  seconds(5);
  act(() => result.current.undo());
  seconds(20);
  await settle();
  expect(created).toEqual([]);
  expect(result.current.pending).toBeNull();
});

test("a second save sends the first at once and waits with the second", async () => {
  const { result } = host();
  act(() => result.current.queue(request("First")));
  seconds(3);
  act(() => result.current.queue(request("Second")));
  await settle();
  expect(created).toEqual(["First"]);
  expect(result.current.pending).toMatchObject({ title: "Second", seconds: 10 });
});

test("a failure reaches the host; after the host went away, the screen's banner", async () => {
  failWith = "Calendar is read-only.";
  const { result, failed, unmount } = host();
  act(() => result.current.queue(request("One")));
  seconds(10);
  await settle();
  expect(failed).toHaveBeenCalledWith("Calendar is read-only.");

  const banner = vi.fn();
  const stop = onUnhostedCreateFailure(banner);
  act(() => result.current.queue(request("Two")));
  unmount();
  await settle();
  expect(sidecar.callsOf("calendar.create")).toBe(2);
  expect(banner).toHaveBeenCalledWith("Calendar is read-only.");
  expect(failed).toHaveBeenCalledTimes(1);
  stop();
});

test("leaving the host sends the waiting request at once", async () => {
  const { result, unmount } = host();
  act(() => result.current.queue(request("Planning")));
  unmount();
  await settle();
  expect(created).toEqual(["Planning"]);
});
