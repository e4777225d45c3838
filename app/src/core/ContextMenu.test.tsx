import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import {
  ContextMenu,
  estimatedMenuHeight,
  placeContextMenu,
  placeSubmenu,
  swallowFollowingClicks,
  swallowTimeoutMs,
  type ContextMenuItem,
} from "./ContextMenu";

function setWindowSize(width: number, height: number): void {
  Object.defineProperty(window, "innerWidth", { value: width, configurable: true });
  Object.defineProperty(window, "innerHeight", { value: height, configurable: true });
}

beforeEach(() => {
  setWindowSize(1024, 768);
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  // No swallower of one test may outlive it.
  vi.runOnlyPendingTimers();
  vi.useRealTimers();
});

describe("placement", () => {
  test.each([
    // name, x, y, height, window, left, top, submenus
    ["in the open", 100, 100, 110, [1024, 768], 100, 100, 100 + 176 - 4],
    ["at the right edge", 1000, 100, 110, [1024, 768], 1024 - 176 - 8, 100, 1024 - 176 - 8 - 176 + 4],
    ["at the bottom edge", 100, 760, 110, [1024, 768], 100, 768 - 110 - 8, 272],
    ["in a window narrower than the menu", 50, 20, 110, [150, 768], 8, 20, 8],
    ["in a window too low for the menu", 50, 20, 400, [800, 300], 50, 8, 222],
    ["where a submenu just fits to the right", 464, 0, 42, [824, 600], 464, 8, 636],
    ["where a submenu misses by a pixel", 465, 0, 42, [824, 600], 465, 8, 293],
  ] as const)("%s", (_name, x, y, height, [W, H], left, top, submenuLeft) => {
    expect(placeContextMenu(x, y, height, { width: W, height: H })).toEqual({ left, top, submenuLeft });
  });

  test("the estimate counts items, not dividers", () => {
    expect(estimatedMenuHeight(3)).toBe(110);
  });

  test("a submenu starts at its parent and moves up to stay inside", () => {
    expect(placeSubmenu(100, 2, 3, 768)).toEqual({ top: 100 + 4 + 68, maxHeight: 752 });
    // 30 children cannot fit: the submenu is as tall as the window allows, 8 px from the top
    expect(placeSubmenu(500, 1, 30, 400)).toEqual({ top: 8, maxHeight: 384 });
    // near the bottom: the estimated height ends 8 px above the window's bottom
    expect(placeSubmenu(600, 3, 2, 768)).toEqual({ top: 768 - 8 - 76, maxHeight: 752 });
    // an empty child list is estimated as one row ("No folders")
    expect(placeSubmenu(700, 1, 0, 768)).toEqual({ top: 768 - 8 - 42, maxHeight: 752 });
  });
});

describe("the menu", () => {
  const items = (onArchive = vi.fn()): ContextMenuItem[] => [
    { label: "Archive", onClick: onArchive, divider: true },
    { label: "No action" },
    { label: "Move to", children: [] },
    { label: "Tag", children: [{ label: "Work", onClick: vi.fn() }, { label: "Home" }] },
  ];

  function menuBox() {
    const menu = screen.getAllByRole("menu")[0]!;
    return { left: menu.style.left, top: menu.style.top };
  }

  test("a narrow window puts the menu 8 px from the left, wherever the pointer is", () => {
    setWindowSize(120, 600);
    render(<ContextMenu x={90} y={40} items={items()} onClose={() => {}} />);
    expect(menuBox()).toEqual({ left: "8px", top: "40px" });
  });

  test("near the right and bottom edges it stays 8 px inside and its submenus open to the left", () => {
    render(<ContextMenu x={1020} y={760} items={items()} onClose={() => {}} />);
    expect(menuBox()).toEqual({ left: `${1024 - 176 - 8}px`, top: `${768 - estimatedMenuHeight(4) - 8}px` });
    fireEvent.mouseEnter(screen.getByRole("menuitem", { name: "Tag" }).parentElement!);
    const submenu = screen.getByRole("menu", { name: "Tag" });
    expect(submenu.style.left).toBe(`${1024 - 176 - 8 - 176 + 4}px`);
  });

  test("choosing an item runs it, then closes; an item without an action still closes", () => {
    const onArchive = vi.fn();
    const onClose = vi.fn(() => expect(onArchive).toHaveBeenCalled());
    render(<ContextMenu x={10} y={10} items={items(onArchive)} onClose={onClose} />);
    fireEvent.click(screen.getByRole("menuitem", { name: "Archive" }));
    expect(onClose).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole("menuitem", { name: "No action" }));
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  test("a submenu shows while the pointer is over its parent; an empty one says No folders", () => {
    const onClose = vi.fn();
    render(<ContextMenu x={10} y={10} items={items()} onClose={onClose} />);
    const moveTo = screen.getByRole("menuitem", { name: "Move to" });
    expect(moveTo.getAttribute("aria-haspopup")).toBe("menu");
    fireEvent.mouseEnter(moveTo.parentElement!);
    expect(screen.getByText("No folders")).toBeTruthy();
    fireEvent.mouseLeave(moveTo.parentElement!);
    expect(screen.queryByText("No folders")).toBeNull();
    fireEvent.click(moveTo);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseEnter(screen.getByRole("menuitem", { name: "Tag" }).parentElement!);
    fireEvent.click(screen.getByRole("menuitem", { name: "Home" }));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  test("items carry their whole label as a tooltip shown only when cut", () => {
    render(<ContextMenu x={10} y={10} items={items()} onClose={() => {}} />);
    const archive = screen.getByRole("menuitem", { name: "Archive" });
    expect(archive.getAttribute("data-tip")).toBe("Archive");
    expect(archive.hasAttribute("data-tip-cut")).toBe(true);
  });
});

describe("a press outside", () => {
  function setUp() {
    const outside = vi.fn();
    const outsideMenu = vi.fn();
    const onClose = vi.fn();
    render(
      <>
        <button type="button" onClick={outside} onContextMenu={outsideMenu}>
          Outside
        </button>
        <ContextMenu x={10} y={10} items={[{ label: "Archive" }]} onClose={onClose} />
      </>,
    );
    return { outside, outsideMenu, onClose, button: screen.getByRole("button", { name: "Outside" }) };
  }

  test("closes the menu without clicking what lies under it; a later click works", async () => {
    const { outside, onClose, button } = setUp();
    expect(fireEvent.mouseDown(button)).toBe(false);
    expect(onClose).toHaveBeenCalledTimes(1);
    fireEvent.mouseUp(button);
    fireEvent.click(button);
    expect(outside).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(0));
    fireEvent.click(button);
    expect(outside).toHaveBeenCalledTimes(1);
  });

  test("a right-click outside closes it and opens no other menu", () => {
    const { outsideMenu, onClose, button } = setUp();
    fireEvent.mouseDown(button, { button: 2 });
    expect(fireEvent.contextMenu(button)).toBe(false);
    expect(outsideMenu).not.toHaveBeenCalled();
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  test("a press inside the menu is left alone", () => {
    const { onClose } = setUp();
    expect(fireEvent.mouseDown(screen.getByRole("menuitem", { name: "Archive" }))).toBe(true);
    expect(onClose).not.toHaveBeenCalled();
  });
});

describe("the click swallowers of a closing press", () => {
  function clickCounts() {
    const clicks = vi.fn();
    const menus = vi.fn();
    const target = document.createElement("button");
    document.body.append(target);
    target.addEventListener("click", clicks);
    target.addEventListener("contextmenu", menus);
    return { target, clicks, menus, done: () => target.remove() };
  }

  test("a lost mouse-up: they go after the time-out", () => {
    const { target, clicks, done } = clickCounts();
    swallowFollowingClicks(window);
    vi.advanceTimersByTime(swallowTimeoutMs);
    fireEvent.click(target);
    expect(clicks).toHaveBeenCalledTimes(1);
    done();
  });

  test("a lost mouse-up: they go at the next press", () => {
    const { target, clicks, menus, done } = clickCounts();
    swallowFollowingClicks(window);
    fireEvent.pointerDown(target);
    fireEvent.click(target);
    fireEvent.contextMenu(target);
    expect(clicks).toHaveBeenCalledTimes(1);
    expect(menus).toHaveBeenCalledTimes(1);
    done();
  });

  test("each swallows one event only", () => {
    const { target, clicks, done } = clickCounts();
    swallowFollowingClicks(window);
    fireEvent.click(target);
    fireEvent.click(target);
    expect(clicks).toHaveBeenCalledTimes(1);
    done();
  });
});
