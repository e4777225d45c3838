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
const { ServerSearch, serverResultLine, serverUnreachableText } = await import("./ServerSearch");

beforeEach(() => {
  sidecar.methods = {};
  sidecar.calls.length = 0;
  sidecar.unexpected.length = 0;
  sidecar.setConn("connected");
});
afterEach(() => {
  cleanup();
  expect(sidecar.unexpected).toEqual([]);
});

const result = (more: object = {}) => ({ threads: [], failed: [], capped: false, localOnly: false, ...more });

test.each([
  [result(), 2, "Added 2 from the server."],
  [result({ capped: true }), 0, "Nothing more on the server. Showing the newest matches; add a word or date to reach older ones."],
  [result({ localOnly: true, capped: true }), 3, "Category and tag filters only cover downloaded mail."],
  [result({ failed: ["Work", "Studio"] }), 1, "Added 1 from the server. Couldn't reach Work, Studio."],
])("line for %j with %i added", (r, added, line) => {
  expect(serverResultLine(r, added)).toBe(line);
});

function later<T>() {
  let settle!: (value: T) => void;
  const promise = new Promise<T>((resolve) => (settle = resolve));
  return { promise, settle };
}

test("the run counter starts it once while busy; a done block hides its button", async () => {
  const answer = later<object>();
  sidecar.answer({ "search.server": () => answer.promise });
  const onFound = vi.fn(() => 2);
  const onAvailable = vi.fn();
  const { rerender } = render(<ServerSearch query="invoice" run={4} onFound={onFound} onAvailable={onAvailable} />);
  expect(sidecar.callsOf("search.server")).toBe(0);
  rerender(<ServerSearch query="invoice" run={5} onFound={onFound} onAvailable={onAvailable} />);
  rerender(<ServerSearch query="invoice" run={6} onFound={onFound} onAvailable={onAvailable} />);
  fireEvent.click(screen.getByRole("button", { name: "Searching the server…" }));
  expect(sidecar.callsOf("search.server")).toBe(1);
  expect(sidecar.calls[0]!.params).toEqual({ q: "invoice" });
  await act(async () => answer.settle(result({ threads: [{ id: "a" }, { id: "b" }, { id: "c" }] })));
  expect(onFound).toHaveBeenCalledTimes(1);
  expect(screen.getAllByText("Added 2 from the server.").length).toBeGreaterThan(0);
  expect(screen.queryByRole("button")).toBeNull();
  expect(onAvailable.mock.calls.map(([on]) => on)).toEqual([true, false]);
});

test("a failure offers Try again; failed accounts too", async () => {
  sidecar.answer({
    "search.server": () => {
      throw new Error("down");
    },
  });
  render(<ServerSearch query="invoice" onFound={() => 0} />);
  fireEvent.click(screen.getByRole("button", { name: "Search the server" }));
  await screen.findByRole("button", { name: "Try again" });
  expect(screen.getAllByText(serverUnreachableText).length).toBeGreaterThan(0);
  sidecar.answer({ "search.server": () => result({ failed: ["Studio"] }) });
  fireEvent.click(screen.getByRole("button", { name: "Try again" }));
  await screen.findAllByText("Nothing more on the server. Couldn't reach Studio.");
  expect(screen.getByRole("button", { name: "Try again" })).toBeTruthy();
});

test("removed during a search, it leaves the host's list alone", async () => {
  const answer = later<object>();
  sidecar.answer({ "search.server": () => answer.promise });
  const onFound = vi.fn(() => 1);
  render(<ServerSearch query="invoice" onFound={onFound} />);
  fireEvent.click(screen.getByRole("button", { name: "Search the server" }));
  cleanup();
  await act(async () => answer.settle(result({ threads: [{ id: "a" }] })));
  expect(onFound).not.toHaveBeenCalled();
});
