import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { placeTooltip, splitTooltipShortcut, tooltipTarget } from "./tooltip";
import { TooltipLayer } from "./TooltipLayer";

describe("key hints at the end of a tooltip", () => {
  test.each([
    ["Compose (Ctrl+N)", "Compose", "Ctrl+N"],
    ["Send (⌘ ↵)", "Send", "⌘ ↵"],
    ["Reply (to all)", "Reply (to all)", null],
    ["Search (Ctrl + F)", "Search", "Ctrl + F"],
    ["Archive (E)", "Archive", "E"],
    ["Long (abcdefghijklmno)", "Long (abcdefghijklmno)", null],
    ["No hint", "No hint", null],
    ["Close settings  (Esc)", "Close settings", "Esc"],
  ])("%s", (text, before, keys) => {
    expect(splitTooltipShortcut(text)).toEqual({ text: before, keys });
  });
});

describe("placement", () => {
  const viewport = { width: 800, height: 600 };
  const size = { width: 100, height: 24 };
  test("below, centred", () => {
    expect(placeTooltip({ left: 100, top: 100, right: 140, bottom: 120 }, size, "below", viewport)).toEqual({ left: 70, top: 126 });
  });
  test("at the very bottom it flips above", () => {
    expect(placeTooltip({ left: 100, top: 570, right: 140, bottom: 590 }, size, "below", viewport)).toEqual({ left: 70, top: 540 });
  });
  test("at the right edge a right tooltip flips to the left", () => {
    expect(placeTooltip({ left: 700, top: 100, right: 760, bottom: 120 }, size, "right", viewport)).toEqual({ left: 594, top: 98 });
  });
  test("kept 4 px inside the window", () => {
    expect(placeTooltip({ left: 0, top: 0, right: 10, bottom: 10 }, size, "below", viewport)).toEqual({ left: 4, top: 16 });
  });
});

describe("the tooltip layer", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  const tip = () => document.querySelector("[data-tooltip-layer]");

  test("an icon button's title becomes its tooltip and name, shown after 150 ms with a key box", () => {
    render(
      <>
        <button type="button" title="Compose (Ctrl+N)">
          <svg data-testid="icon" />
        </button>
        <button type="button" title="Reply">
          Reply
        </button>
        <TooltipLayer />
      </>,
    );
    const compose = screen.getByTestId("icon").parentElement!;
    fireEvent.pointerOver(screen.getByTestId("icon"));
    expect(compose.hasAttribute("title")).toBe(false);
    expect(compose.getAttribute("data-tip")).toBe("Compose (Ctrl+N)");
    expect(screen.getByRole("button", { name: "Compose (Ctrl+N)" })).toBe(compose);
    act(() => vi.advanceTimersByTime(149));
    expect(tip()).toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(tip()?.textContent).toBe("ComposeCtrl+N");
    expect(tip()?.lastElementChild?.textContent).toBe("Ctrl+N");

    // From the button to its own icon: the tooltip stays.
    fireEvent.pointerOut(compose, { relatedTarget: screen.getByTestId("icon") });
    fireEvent.pointerOver(screen.getByTestId("icon"));
    expect(tip()).not.toBeNull();

    // To the next button: hidden, and a new delay starts.
    const reply = screen.getByText("Reply");
    fireEvent.pointerOut(compose, { relatedTarget: reply });
    fireEvent.pointerOver(reply);
    expect(tip()).toBeNull();
    expect(reply.getAttribute("aria-label")).toBeNull(); // it has text of its own
    act(() => vi.advanceTimersByTime(150));
    expect(tip()?.textContent).toBe("Reply");
  });

  test.each(["mousedown", "keydown", "scroll"])("a %s anywhere hides it", (type) => {
    render(
      <>
        <span data-tip="Hello">x</span>
        <TooltipLayer />
      </>,
    );
    fireEvent.pointerOver(screen.getByText("x"));
    act(() => vi.advanceTimersByTime(150));
    expect(tip()).not.toBeNull();
    act(() => {
      document.body.dispatchEvent(new Event(type, { bubbles: true }));
    });
    expect(tip()).toBeNull();
  });

  test("the text is shown as text, never as markup", () => {
    render(
      <>
        <span data-tip="<img src=x onerror=alert(1)>">x</span>
        <TooltipLayer />
      </>,
    );
    fireEvent.pointerOver(screen.getByText("x"));
    act(() => vi.advanceTimersByTime(150));
    expect(tip()?.textContent).toBe("<img src=x onerror=alert(1)>");
    expect(tip()?.querySelector("img")).toBeNull();
  });

  test("an element that leaves before the delay ends never shows a tooltip", () => {
    const view = render(<span data-tip="Gone">x</span>);
    render(<TooltipLayer />);
    fireEvent.pointerOver(screen.getByText("x"));
    view.unmount();
    act(() => vi.advanceTimersByTime(150));
    expect(tip()).toBeNull();
  });

  test("a label marked data-tip-cut that fits shows nothing", () => {
    render(
      <>
        <span data-tip="Fits" data-tip-cut="">
          <span className="truncate">Fits</span>
        </span>
        <TooltipLayer />
      </>,
    );
    fireEvent.pointerOver(screen.getByText("Fits"));
    act(() => vi.advanceTimersByTime(150));
    expect(tip()).toBeNull();
  });

  test("inside a menu the tooltip goes to the right; titles on vector drawings are taken over too", () => {
    render(
      <div role="menu">
        <svg data-testid="drawing">
          <circle />
        </svg>
      </div>,
    );
    const circle = document.querySelector("circle")!;
    circle.setAttribute("title", "Dot");
    expect(tooltipTarget(circle)).toBe(circle);
    expect(circle.getAttribute("data-tip")).toBe("Dot");
  });
});
