import { act, cleanup, render } from "@testing-library/react";
import { useRef } from "react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { focusCheckMs, isCopyKey, useFrameFocusReturn } from "./useFrameFocusReturn";

function View() {
  const box = useRef<HTMLDivElement>(null);
  useFrameFocusReturn(box);
  return (
    <div ref={box} tabIndex={-1} data-testid="view">
      <iframe data-email-frame="" title="m1" />
    </div>
  );
}

let selection = "";

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function mount() {
  const view = render(<View />);
  const frame = view.container.querySelector("iframe")!;
  vi.spyOn(frame.contentWindow!, "getSelection").mockImplementation(() => ({ toString: () => selection }) as Selection);
  return { frame, box: view.getByTestId("view") };
}

test("after a click into a message with no selection, focus is back within 150 ms", () => {
  const { frame, box } = mount();
  selection = "";
  frame.focus();
  expect(document.activeElement).toBe(frame);
  act(() => vi.advanceTimersByTime(focusCheckMs));
  expect(document.activeElement).toBe(box);
});

test("while a selection is being dragged focus stays; once it stops changing it returns", () => {
  const { frame, box } = mount();
  frame.focus();
  selection = "Hel";
  act(() => vi.advanceTimersByTime(focusCheckMs));
  expect(document.activeElement).toBe(frame);
  selection = "Hello";
  act(() => vi.advanceTimersByTime(focusCheckMs));
  expect(document.activeElement).toBe(frame);
  act(() => vi.advanceTimersByTime(focusCheckMs));
  expect(document.activeElement).toBe(box);
});

test("the copy key is the command key with c, without Shift or Alt", () => {
  const key = (init: KeyboardEventInit) => new KeyboardEvent("keydown", { key: "c", ...init });
  expect(isCopyKey(key({ ctrlKey: true }), false)).toBe(true);
  expect(isCopyKey(key({ metaKey: true }), true)).toBe(true);
  expect(isCopyKey(key({ metaKey: true }), false)).toBe(false);
  expect(isCopyKey(key({ ctrlKey: true, shiftKey: true }), false)).toBe(false);
  expect(isCopyKey(key({ ctrlKey: true, altKey: true }), false)).toBe(false);
});
