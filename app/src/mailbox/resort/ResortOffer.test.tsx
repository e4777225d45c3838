import { afterEach, expect, test, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { ResortOffer } from "./ResortOffer";

afterEach(cleanup);

const recent = { threads: 120, calls: 6, inputTokens: 1, outputTokens: 1, costUsd: 0.25, since: 77 };
const estimate = { threads: 1234, calls: 62, inputTokens: 1, outputTokens: 1, costUsd: 1.5, model: "demo-model", recent };

test("the offer starts on the last three months; All changes the cost at once and runs with its choice", () => {
  const onRun = vi.fn();
  const onClose = vi.fn();
  render(<ResortOffer state={{ phase: "offer", view: { id: "garden", name: "Garden" }, estimate }} onRun={onRun} onClose={onClose} />);
  const bar = screen.getByRole("region", { name: "Sort mail again" });
  expect(bar.textContent).toContain("Garden starts empty. Sort your mail again so matching mail moves in?");
  expect(screen.getByRole("radio", { name: "Last 3 months (120)" }).getAttribute("aria-checked")).toBe("true");
  expect(bar.textContent).toContain("About 25 cents with demo-model. Mail you sorted yourself stays put.");
  fireEvent.click(screen.getByRole("radio", { name: "All (1,234)" }));
  expect(bar.textContent).toContain("About $1.50 with demo-model.");
  fireEvent.click(screen.getByRole("button", { name: "Sort again" }));
  expect(onRun).toHaveBeenCalledWith("all");
  fireEvent.click(screen.getByRole("button", { name: "Not now" }));
  expect(onClose).toHaveBeenCalled();
});

test("without a recent part: the count, and no cost sentence when free", () => {
  const free = { threads: 3, calls: 1, inputTokens: 1, outputTokens: 1, costUsd: 0, model: "m" };
  render(<ResortOffer state={{ phase: "offer", estimate: free }} onRun={() => {}} onClose={() => {}} />);
  expect(screen.getByRole("region").textContent).toBe(
    "Sort your mail again with your current views? 3 threads. Mail you sorted yourself stays put.Not nowSort again",
  );
});

test.each([
  [{ phase: "running" as const, estimate: recent }, "Sorting 120 threads, under a minute. You can keep reading mail."],
  [{ phase: "done" as const, view: { id: "g", name: "Garden" }, estimate: recent, sorted: 9, inView: 1 }, "Done. 1 thread is in Garden now."],
  [{ phase: "done" as const, estimate: recent, sorted: 9, inView: 0 }, "Done. Sorted 9 threads again."],
  [{ phase: "failed" as const, estimate: recent, message: "quota" }, "Sorting stopped: quota"],
])("%j reads its result", (state, text) => {
  render(<ResortOffer state={state} onRun={() => {}} onClose={() => {}} />);
  expect(screen.getByRole("status", { name: "Sort mail again" }).textContent).toBe(text);
  expect(screen.queryByRole("button", { name: "Close" }) !== null).toBe(state.phase !== "running");
});
