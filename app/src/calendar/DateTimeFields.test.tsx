import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, expect, test, vi } from "vitest";
import { AnswerNoteField } from "./AnswerNoteField";
import { DateTimeFields, RepeatSelect } from "./DateTimeFields";
import { draftFromEvent, type EventDraft } from "./drafts";
import { calendarEvent } from "./testEvents";

afterEach(cleanup);

let latest: EventDraft | undefined;

function Fields({ initial }: { initial: EventDraft }) {
  const [draft, setDraft] = useState(initial);
  latest = draft;
  return (
    <>
      <DateTimeFields draft={draft} onChange={setDraft} />
      <RepeatSelect draft={draft} onChange={setDraft} />
    </>
  );
}

const input = (name: string) => screen.getByLabelText(name) as HTMLInputElement;

test("unticking All day on a draft of an all-day event shows 09:00 to 09:30 on its first day", () => {
  render(<Fields initial={draftFromEvent(calendarEvent({ start: "2025-03-10", end: "2025-03-13", allDay: true }))} />);
  expect(screen.getByText("· 3 days")).toBeTruthy();
  expect(input("Last day").value).toBe("2025-03-12");
  fireEvent.click(screen.getByLabelText("All day"));
  expect([input("Starts").value, input("Ends").value, input("Day").value]).toEqual(["09:00", "09:30", "2025-03-10"]);
  expect(latest).not.toHaveProperty("endDate");
  expect(screen.queryByLabelText("End day")).toBeNull();
  expect(screen.getByText("· 30 min")).toBeTruthy();
});

test("a one-day all-day draft shows no count; ticking All day keeps the day", () => {
  render(<Fields initial={{ title: "", date: "2025-03-10", start: "10:00", end: "11:00", people: [], accountId: 1 }} />);
  fireEvent.click(screen.getByLabelText("All day"));
  expect(latest).toMatchObject({ allDay: true, endDate: "2025-03-10" });
  expect(screen.queryByText(/days$/)).toBeNull();
});

test("a timed event over several days shows its end day and keeps its span when its day moves", () => {
  render(<Fields initial={draftFromEvent(calendarEvent({ start: "2025-03-10T09:00:00", end: "2025-03-12T17:00:00" }))} />);
  expect(input("End day").value).toBe("2025-03-12");
  expect(screen.getByText("· 56 hours")).toBeTruthy();
  fireEvent.change(input("Day"), { target: { value: "2025-03-30" } });
  expect(latest).toMatchObject({ date: "2025-03-30", endDate: "2025-04-01" });
  fireEvent.change(input("End day"), { target: { value: "2025-03-30" } });
  expect(latest).not.toHaveProperty("endDate");
});

test("the repeat choice offers the day's rules and removes the rule for Does not repeat", () => {
  render(<Fields initial={{ title: "", date: "2025-03-31", start: "10:00", end: "11:00", people: [], accountId: 1, repeat: "FREQ=DAILY" }} />);
  const select = screen.getByRole("combobox", { name: "Repeat" }) as HTMLSelectElement;
  expect(select.value).toBe("FREQ=DAILY");
  expect(select.options).toHaveLength(8);
  fireEvent.change(select, { target: { value: "FREQ=MONTHLY;BYMONTHDAY=31" } });
  expect(latest?.repeat).toBe("FREQ=MONTHLY;BYMONTHDAY=31");
  fireEvent.change(select, { target: { value: "" } });
  expect(latest).not.toHaveProperty("repeat");
});

test("Escape in the note closes the note and goes no further", () => {
  const onChange = vi.fn();
  const outer = vi.fn();
  window.addEventListener("keydown", outer);
  render(<AnswerNoteField value="Running late" onChange={onChange} to="Ann" />);
  const note = screen.getByRole("textbox", { name: "Note to the organizer" });
  expect(note.getAttribute("placeholder")).toBe("A note to Ann, sent with your answer");
  expect(document.activeElement).toBe(note);
  fireEvent.keyDown(note, { key: "Escape" });
  expect(onChange).toHaveBeenCalledWith(null);
  expect(outer).not.toHaveBeenCalled();
  window.removeEventListener("keydown", outer);
});
