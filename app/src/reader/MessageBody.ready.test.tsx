// The body's ready signal, with the frame's content given a height (jsdom lays nothing out).
import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import { MessageBody } from "./MessageBody";
import { message } from "./testMessages";
import type { ThreadMessage } from "./readerSidecar";

vi.mock("./frameFit", async (original) => ({
  ...(await original<typeof import("./frameFit")>()),
  fitEmailContent: () => 240,
}));

afterEach(cleanup);

function props(m: ThreadMessage, onReady: () => void) {
  return {
    message: m,
    dark: false,
    blockImages: false,
    onReady,
    canTranslate: false,
    translateSignal: 0,
    fold: false,
    mine: false,
    autoTranslate: false,
    onTrackers: () => {},
  };
}

test("onReady is called once per opening, not on every reload of the frame", async () => {
  const onReady = vi.fn();
  const first = message("m1", { html: "<p>First</p>" });
  const { rerender } = render(<MessageBody {...props(first, onReady)} />);
  const frame = document.querySelector("iframe")!;
  expect(onReady).not.toHaveBeenCalled();
  act(() => {
    fireEvent.load(frame);
  });
  expect(frame.style.height).toBe("240px");
  expect(onReady).toHaveBeenCalledTimes(1);

  // New HTML (the embedded pictures arrived) builds a new document and reloads the frame.
  rerender(<MessageBody {...props({ ...first, html: "<p>First, with pictures</p>" }, onReady)} />);
  act(() => {
    fireEvent.load(frame);
  });
  await act(() => new Promise((resolve) => setTimeout(resolve, 120)));
  expect(onReady).toHaveBeenCalledTimes(1);

  // Closing the message and opening it again is a new opening.
  cleanup();
  const again = vi.fn();
  render(<MessageBody {...props(first, again)} />);
  act(() => {
    fireEvent.load(document.querySelector("iframe")!);
  });
  expect(again).toHaveBeenCalledTimes(1);
});
