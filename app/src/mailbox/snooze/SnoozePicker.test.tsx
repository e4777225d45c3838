import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import SnoozePicker from "./SnoozePicker";

// Tuesday 10 November 2026, 16:30 local time.
const now = new Date(2026, 10, 10, 16, 30).getTime();
const onPick = vi.fn();
const onClose = vi.fn();

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(now);
  onPick.mockReset();
  onClose.mockReset();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const field = () => screen.getByPlaceholderText('Try "friday 9am", "in 3 hours" or "20.11."');

test("lists the presets; arrows move the highlight around; Enter picks it", () => {
  render(<SnoozePicker count={3} onPick={onPick} onClose={onClose} />);
  expect(screen.getByRole("heading").textContent).toBe("Snooze 3 conversations");
  expect(document.activeElement).toBe(field());
  const options = screen.getAllByRole("option");
  expect(options.map((o) => o.firstChild!.textContent)).toEqual(["Later today", "Tonight", "Tomorrow", "This weekend", "Next week"]);
  expect(options[2]!.lastChild!.textContent).toBe("Tomorrow 09:00");
  fireEvent.keyDown(field(), { key: "ArrowUp" });
  expect(screen.getAllByRole("option")[4]!.getAttribute("aria-selected")).toBe("true");
  fireEvent.keyDown(field(), { key: "ArrowDown" });
  fireEvent.keyDown(field(), { key: "ArrowDown" });
  fireEvent.keyDown(field(), { key: "Enter" });
  expect(onPick).toHaveBeenCalledWith(new Date(2026, 10, 10, 20, 0).getTime()); // "Tonight"
  expect(onClose).toHaveBeenCalledTimes(1);
});

test("typed text shows when the mail comes back, or that it cannot be read", () => {
  render(<SnoozePicker count={1} title="Remind me if no reply" onPick={onPick} onClose={onClose} />);
  expect(screen.getByRole("heading").textContent).toBe("Remind me if no reply");
  fireEvent.change(field(), { target: { value: "soonish" } });
  expect(screen.getByRole("status").textContent).toBe('Quillpost cannot read that time. Try "tomorrow 14:00" or "in 2 days".');
  fireEvent.keyDown(field(), { key: "Enter" });
  expect(onPick).not.toHaveBeenCalled();
  fireEvent.change(field(), { target: { value: "friday 9am" } });
  expect(screen.getByRole("status").textContent).toBe("Back in Arrivals Fri 09:00. Press Enter.");
  fireEvent.keyDown(field(), { key: "Enter" });
  expect(onPick).toHaveBeenCalledWith(new Date(2026, 10, 13, 9, 0).getTime());
});
