import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import { Star } from "lucide-react";
import { IconButton } from "./IconButton";
import { TooltipLayer } from "./TooltipLayer";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

test("its label names it and is its tooltip from the tooltip layer, key hint apart", () => {
  vi.useFakeTimers();
  render(
    <>
      <IconButton label="Archive (E)" icon={Star} onClick={() => {}} />
      <TooltipLayer />
    </>,
  );
  const button = screen.getByRole("button", { name: "Archive (E)" });
  fireEvent.pointerOver(button);
  act(() => vi.advanceTimersByTime(150));
  const tip = document.querySelector("[data-tooltip-layer]");
  expect(tip?.textContent).toBe("ArchiveE");
  expect(button.hasAttribute("title")).toBe(false);
});

test.each([
  { stopPropagation: true, rowClicks: 0 },
  { stopPropagation: false, rowClicks: 1 },
])("a click reaches the row around it only without stopPropagation ($stopPropagation)", ({ stopPropagation, rowClicks }) => {
  const onRow = vi.fn();
  const onClick = vi.fn();
  render(
    <div onClick={onRow}>
      <IconButton label="Star" icon={Star} filled onClick={onClick} stopPropagation={stopPropagation} />
    </div>,
  );
  fireEvent.click(screen.getByRole("button", { name: "Star" }));
  expect(onClick).toHaveBeenCalledTimes(1);
  expect(onRow).toHaveBeenCalledTimes(rowClicks);
});
