import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const { sidecar: realSidecar } = await import("../core/sidecar");
const sidecar = realSidecar as unknown as FakeSidecar;
const { SmartFolderModal, matchText } = await import("./SmartFolderModal");

beforeEach(() => {
  vi.useFakeTimers();
  sidecar.methods = {};
  sidecar.calls.length = 0;
  sidecar.unexpected.length = 0;
  sidecar.setConn("connected");
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  expect(sidecar.unexpected).toEqual([]);
});

test.each([
  ["   ", { kind: "known", n: 3 }, "Add at least one filter"],
  ["is:unread", { kind: "waiting" }, "Matching…"],
  ["is:unread", { kind: "known", n: 0 }, "0 conversations match"],
  ["is:unread", { kind: "known", n: 1 }, "1 conversation match"],
  ["is:unread", { kind: "known", n: 12 }, "12 conversations match"],
  ["is:unread", { kind: "failed" }, "Couldn't count the matches"],
] as const)("footer for %j with %j", (query, count, text) => {
  expect(matchText(query, count)).toBe(text);
});

function show(countAnswer: () => unknown) {
  sidecar.answer({ "search.count": countAnswer });
  const onCreate = vi.fn();
  render(<SmartFolderModal lockedQuery=" has:attachment " onClose={() => {}} onCreate={onCreate} />);
  return onCreate;
}

test("the count arrives 250 ms after opening; a blank name cannot create", async () => {
  const onCreate = show(() => ({ count: 1 }));
  expect(screen.getByText("Matching…")).toBeTruthy();
  await act(async () => vi.advanceTimersByTime(249));
  expect(sidecar.callsOf("search.count")).toBe(0);
  await act(async () => vi.advanceTimersByTime(1));
  expect(sidecar.calls.map((c) => [c.method, c.params])).toEqual([["search.count", { q: "has:attachment" }]]);
  expect(screen.getByText("1 conversation match")).toBeTruthy();
  const name = screen.getByRole("textbox", { name: "Name" });
  fireEvent.change(name, { target: { value: "   " } });
  fireEvent.keyDown(name, { key: "Enter" });
  fireEvent.click(screen.getByRole("button", { name: "Create" }));
  expect(onCreate).not.toHaveBeenCalled();
  fireEvent.change(name, { target: { value: " Files " } });
  fireEvent.keyDown(name, { key: "Enter" });
  expect(onCreate).toHaveBeenCalledWith("Files", "has:attachment");
});

test("a failed count says so and creating stays possible", async () => {
  const onCreate = show(() => {
    throw new Error("down");
  });
  await act(async () => vi.advanceTimersByTime(250));
  expect(screen.getByText("Couldn't count the matches")).toBeTruthy();
  fireEvent.change(screen.getByRole("textbox", { name: "Name" }), { target: { value: "Files" } });
  fireEvent.click(screen.getByRole("button", { name: "Create" }));
  expect(onCreate).toHaveBeenCalledWith("Files", "has:attachment");
});
