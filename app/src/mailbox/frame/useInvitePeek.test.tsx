import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import type { FakeSidecar } from "../../core/sidecar/fakeSidecar";

vi.mock("../../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../../core/sidecar/client")>();
  const { FakeSidecar } = await import("../../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const { sidecar: realSidecar } = await import("../../core/sidecar");
const sidecar = realSidecar as unknown as FakeSidecar;
const { Mailbox } = await import("../model/Mailbox");
const { useInvitePeek, peekDelayMs, peekClearMs } = await import("./useInvitePeek");

const invite = (title: string) => ({ title, uid: title, start: "2026-11-12T10:00:00Z", end: "2026-11-12T11:00:00Z", allDay: false });

beforeEach(() => {
  vi.useFakeTimers();
  sidecar.reset();
  sidecar.setConn("connected");
  sidecar.answer({ "invite.peek": (p) => ({ invite: p!.threadId === "none" ? null : invite(String(p!.threadId)) }) });
});

afterEach(() => {
  vi.useRealTimers();
  expect(sidecar.unexpected).toEqual([]);
});

function peeking(drawerShown = true) {
  const box = new Mailbox({ canModify: true, canSend: true });
  return renderHook(({ shown }) => useInvitePeek(box, shown), { initialProps: { shown: drawerShown } });
}

test("passing over three rows asks only for the one under the pointer, once; later hovers use the cache", async () => {
  const { result } = peeking();
  act(() => {
    result.current.peekInvite("a", true);
    result.current.peekInvite("a", false);
    result.current.peekInvite("b", true);
    result.current.peekInvite("b", false);
    result.current.peekInvite("c", true);
  });
  await act(() => vi.advanceTimersByTimeAsync(peekDelayMs - 1));
  expect(sidecar.callsOf("invite.peek")).toBe(0);
  await act(() => vi.advanceTimersByTimeAsync(1));
  expect(sidecar.calls.filter((c) => c.method === "invite.peek").map((c) => c.params)).toEqual([{ threadId: "c" }]);
  expect(result.current.peek?.title).toBe("c");
  expect(result.current.peekDay).not.toBeNull();
  // Leaving clears the peek after 150 ms.
  act(() => result.current.peekInvite("c", false));
  await act(() => vi.advanceTimersByTimeAsync(peekClearMs));
  expect(result.current.peek).toBeNull();
  act(() => result.current.peekInvite("c", true));
  await act(() => vi.advanceTimersByTimeAsync(peekDelayMs));
  expect(result.current.peek?.title).toBe("c");
  expect(sidecar.callsOf("invite.peek")).toBe(1);
});

test("a leave of another row is ignored; a hidden drawer ignores enters and drops the peek", async () => {
  const { result, rerender } = peeking();
  act(() => result.current.peekInvite("a", true));
  await act(() => vi.advanceTimersByTimeAsync(peekDelayMs));
  act(() => result.current.peekInvite("b", false));
  await act(() => vi.advanceTimersByTimeAsync(peekClearMs));
  expect(result.current.peek?.title).toBe("a");
  rerender({ shown: false });
  expect(result.current.peek).toBeNull();
  act(() => result.current.peekInvite("b", true));
  await act(() => vi.advanceTimersByTimeAsync(peekDelayMs));
  expect(sidecar.callsOf("invite.peek")).toBe(1);
});
