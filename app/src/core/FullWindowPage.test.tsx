import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { ColumnResizer } from "./ColumnResizer";
import { FullWindowPage, PageSidePanel } from "./FullWindowPage";

afterEach(() => {
  cleanup();
  document.documentElement.removeAttribute("data-titlebar");
  vi.useRealTimers();
});

describe("the way back", () => {
  test("without own window controls: a close button named after the page", () => {
    const onClose = vi.fn();
    render(<FullWindowPage title="Settings" onClose={onClose} />);
    const close = screen.getByRole("button", { name: "Close settings" });
    expect(close.getAttribute("title")).toBe("Close settings (Esc)");
    expect(screen.queryByRole("button", { name: "Back to mail" })).toBeNull();
    fireEvent.click(close);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  test("with own window controls and a full sidebar: back button and title sit at the top of the sidebar", () => {
    document.documentElement.setAttribute("data-titlebar", "controls");
    render(<FullWindowPage title="Settings" onClose={() => {}} sidebar={<nav>Pages</nav>} />);
    const back = screen.getByRole("button", { name: "Back to mail" });
    expect(back.closest("[data-sidebar-panel]")).not.toBeNull();
    expect(screen.getAllByRole("heading", { name: "Settings" })).toHaveLength(1);
    expect(screen.queryByRole("button", { name: /^Close/ })).toBeNull();
    expect(document.querySelector("header")!.className).toContain("app-titlebar-end");
  });

  test("header and sidebar top are window drag regions", () => {
    render(<FullWindowPage title="Week" onClose={() => {}} sidebar={<nav>Days</nav>} />);
    expect(document.querySelector("header")!.getAttribute("data-drag-region")).toBe("true");
    expect(screen.getByRole("heading", { name: "Week" }).getAttribute("data-drag-region")).toBe("true");
  });
});

describe("hover expansion", () => {
  beforeEach(() => vi.useFakeTimers());

  function page(holdSidebar = false, sidebarMode: "hidden" | "icons" = "hidden") {
    return (
      <FullWindowPage
        title="Week"
        onClose={() => {}}
        sidebar={<nav>Calendars</nav>}
        sidebarIcons={<span>icons</span>}
        sidebarMode={sidebarMode}
        hoverExpand
        holdSidebar={holdSidebar}
        onResizeSidebar={() => {}}
      />
    );
  }
  const slot = () => document.querySelector("[data-sidebar-slot]")!;
  const expanded = () => slot().getAttribute("aria-hidden") === null;
  const raised = () => slot().className.includes("z-50");

  test("a hidden sidebar slides in 120 ms after the pointer reaches the left edge and out 250 ms after it leaves", () => {
    render(page());
    const edgeStrip = document.querySelector(".fixed.inset-y-0.left-0.w-2")!;
    fireEvent.mouseEnter(edgeStrip);
    act(() => vi.advanceTimersByTime(119));
    expect(expanded()).toBe(false);
    act(() => vi.advanceTimersByTime(1));
    expect(expanded()).toBe(true);
    expect(raised()).toBe(true);
    fireEvent.mouseLeave(edgeStrip);
    act(() => vi.advanceTimersByTime(250));
    expect(expanded()).toBe(false);
    expect(raised()).toBe(true); // still above the content while it slides out
    act(() => vi.advanceTimersByTime(250));
    expect(raised()).toBe(false);
    expect(document.querySelector('[role="separator"]')).toBeNull(); // never a handle in "hidden"
  });

  test("holding keeps it open; letting go with the pointer elsewhere closes it", () => {
    const view = render(page(false));
    fireEvent.mouseEnter(slot());
    act(() => vi.advanceTimersByTime(120));
    view.rerender(page(true));
    fireEvent.mouseLeave(slot());
    act(() => vi.advanceTimersByTime(1000));
    expect(expanded()).toBe(true);
    view.rerender(page(false));
    act(() => vi.advanceTimersByTime(250));
    expect(expanded()).toBe(false);
  });

  test("an icon rail has a resize handle except while raised", () => {
    render(page(false, "icons"));
    expect(document.querySelector('[role="separator"]')).not.toBeNull();
    fireEvent.mouseEnter(slot());
    act(() => vi.advanceTimersByTime(120));
    expect(document.querySelector('[role="separator"]')).toBeNull();
    expect(screen.getByText("Calendars")).toBeTruthy();
  });
});

test("a closing details panel keeps its content until its own width transition ends", () => {
  const view = render(<PageSidePanel>{<p>Event A</p>}</PageSidePanel>);
  const slot = screen.getByRole("complementary", { name: "Details" }).parentElement!;
  slot.style.transitionDuration = "0.22s"; // jsdom computes no transition from classes
  view.rerender(<PageSidePanel>{null}</PageSidePanel>);
  expect(screen.getByText("Event A")).toBeTruthy();
  fireEvent.transitionEnd(screen.getByText("Event A")); // bubbling from inside: ignored
  expect(screen.getByText("Event A")).toBeTruthy();
  fireEvent.transitionEnd(slot);
  expect(screen.queryByText("Event A")).toBeNull();
  view.rerender(<PageSidePanel>{<p>Event B</p>}</PageSidePanel>);
  expect(screen.getByText("Event B")).toBeTruthy();
});

test("dragging the resizer reports each move's distance and restores the page afterwards", () => {
  const onResize = vi.fn();
  const onEnd = vi.fn();
  render(<ColumnResizer onResize={onResize} onResizeEnd={onEnd} />);
  const handle = screen.getByRole("separator");
  fireEvent.mouseDown(handle, { clientX: 300 });
  expect(document.body.style.userSelect).toBe("none");
  fireEvent.mouseMove(window, { clientX: 290 });
  fireEvent.mouseMove(window, { clientX: 295 });
  fireEvent.mouseUp(window);
  expect(onResize.mock.calls).toEqual([[-10], [5]]);
  expect(onEnd).toHaveBeenCalledTimes(1);
  expect(document.body.style.userSelect).toBe("");
  fireEvent.mouseMove(window, { clientX: 200 });
  expect(onResize).toHaveBeenCalledTimes(2);
});

test("a collapsed or fixed resizer shows no handle", () => {
  const view = render(<ColumnResizer onResize={() => {}} collapsed />);
  expect(screen.queryByRole("separator")).toBeNull();
  view.rerender(<ColumnResizer onResize={() => {}} fixed />);
  expect(screen.queryByRole("separator")).toBeNull();
});
