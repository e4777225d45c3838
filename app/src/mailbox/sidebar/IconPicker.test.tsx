import { afterEach, expect, test, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { IconPicker, iconPickerAnchor } from "./IconPicker";

afterEach(cleanup);

const focused = () => (document.activeElement as HTMLElement).getAttribute("aria-label");

test("one icon in the tab order; arrows move by one and by a row and stop at the ends", () => {
  render(<IconPicker value="no-such-icon" onPick={() => {}} />);
  const radios = screen.getAllByRole("radio");
  expect(radios.filter((r) => r.tabIndex === 0).map((r) => r.getAttribute("aria-label"))).toEqual(["Tag"]);
  radios[0]!.focus();
  const steps: [string, string][] = [
    ["ArrowLeft", "Tag"],
    ["ArrowUp", "Tag"],
    ["ArrowRight", "Work"],
    ["ArrowDown", "Travel"],
    ["ArrowDown", "Pets"],
    ["ArrowDown", "Events"],
    // Down on the last row stops at the last icon, and so does Right.
    ["ArrowDown", "Web"],
    ["ArrowDown", "Web"],
    ["ArrowRight", "Web"],
    ["ArrowLeft", "Photos"],
  ];
  for (const [key, label] of steps) {
    fireEvent.keyDown(document.activeElement!, { key });
    expect(focused()).toBe(label);
  }
});

test("a click picks without closing; the current icon is checked", () => {
  const onPick = vi.fn();
  const onClose = vi.fn();
  render(<IconPicker value="plane" onPick={onPick} at={{ x: 10, y: 10 }} onClose={onClose} />);
  expect(screen.getByRole("radiogroup", { name: "View icon" })).toBeTruthy();
  expect(screen.getByRole("radio", { name: "Travel" }).getAttribute("aria-checked")).toBe("true");
  // Opening at a point focuses the current icon.
  expect(focused()).toBe("Travel");
  fireEvent.click(screen.getByRole("radio", { name: "Music" }));
  expect(onPick).toHaveBeenCalledWith("music");
  expect(onClose).not.toHaveBeenCalled();
});

test("a press outside closes it, except on the button that toggles it", () => {
  const onClose = vi.fn();
  render(
    <>
      <button type="button" {...{ [iconPickerAnchor]: "" }}>
        Choose an icon
      </button>
      <p>elsewhere</p>
      <IconPicker value="tag" onPick={() => {}} at={{ x: 10, y: 10 }} onClose={onClose} />
    </>,
  );
  fireEvent.mouseDown(screen.getByText("Choose an icon"));
  fireEvent.mouseDown(screen.getByRole("radio", { name: "Gifts" }));
  expect(onClose).not.toHaveBeenCalled();
  fireEvent.mouseDown(screen.getByText("elsewhere"));
  expect(onClose).toHaveBeenCalledTimes(1);
});
