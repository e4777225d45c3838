import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, expect, test } from "vitest";
import { ReminderList, ReminderSelect } from "./ReminderFields";
import { reminderLabel } from "./reminders";

afterEach(cleanup);

function List({ initial, max = 5 }: { initial: number[] | undefined; max?: number }) {
  const [value, setValue] = useState(initial);
  return (
    <>
      <ReminderList value={value} onChange={setValue} max={max} usual />
      <output>{value === undefined ? "usual" : JSON.stringify(value)}</output>
    </>
  );
}

const shown = () => screen.getByRole("status").textContent;

test("labels", () => {
  expect([0, 5, 60, 90, 120, 1440, 2880].map(reminderLabel)).toEqual([
    "At the start",
    "5 min before",
    "1 hour before",
    "90 min before",
    "2 hours before",
    "1 day before",
    "2 days before",
  ]);
});

test("an offset of its own joins the choices in order, selected", () => {
  render(<ReminderSelect value={20} onChange={() => {}} />);
  const select = screen.getByRole("combobox", { name: "Reminder" }) as HTMLSelectElement;
  expect(Array.from(select.options).map((o) => o.value)).toEqual(["none", "0", "5", "10", "15", "20", "30", "60", "1440"]);
  expect(select.value).toBe("20");
});

test("Add reminder takes the next offset of its order; the list stays largest first", () => {
  render(<List initial={[5, 60]} />);
  fireEvent.click(screen.getByRole("button", { name: "Add reminder" }));
  expect(shown()).toBe("[60,10,5]");
  fireEvent.click(screen.getByRole("button", { name: "Add reminder" }));
  expect(shown()).toBe("[60,30,10,5]");
});

test("a row changed to another row's offset leaves one", () => {
  render(<List initial={[10, 5]} />);
  const rows = screen.getAllByRole("combobox", { name: "Reminder" });
  fireEvent.change(rows[1]!, { target: { value: "10" } });
  expect(shown()).toBe("[10]");
  fireEvent.click(screen.getByRole("button", { name: "Remove reminder" }));
  expect(shown()).toBe("[]");
});

test("the single choice: usual, none or one offset", () => {
  render(<List initial={undefined} />);
  const select = screen.getByRole("combobox", { name: "Reminder" }) as HTMLSelectElement;
  expect(select.value).toBe("usual");
  fireEvent.change(select, { target: { value: "none" } });
  expect(shown()).toBe("[]");
  fireEvent.change(screen.getByRole("combobox", { name: "Reminder" }), { target: { value: "30" } });
  expect(shown()).toBe("[30]");
  expect(within(screen.getByRole("combobox", { name: "Reminder" })).queryByText("No reminder")).toBeNull();
});

test("Outlook keeps one reminder: no Add reminder", () => {
  render(<List initial={[10]} max={1} />);
  expect(screen.queryByRole("button", { name: "Add reminder" })).toBeNull();
});
