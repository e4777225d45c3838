import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, expect, test, vi } from "vitest";
import type { EventDraft } from "./drafts";
import { NewEventForm } from "./NewEventForm";

afterEach(cleanup);

const providers = new Map([
  [1, "gmail"],
  [3, "outlook"],
]);

function Host({ start, onSave, onCancel, seen }: { start: EventDraft; onSave: () => void; onCancel: () => void; seen: (d: EventDraft) => void }) {
  const [draft, setDraft] = useState(start);
  seen(draft);
  return (
    <NewEventForm
      draft={draft}
      onChange={setDraft}
      onSave={onSave}
      onCancel={onCancel}
      accountIds={[1, 3]}
      accounts={[
        { id: 1, label: "Maya (Gmail)" },
        { id: 3, label: "Maya (Outlook)" },
      ]}
      providers={providers}
    />
  );
}

function show(fields: Partial<EventDraft> = {}) {
  const onSave = vi.fn();
  const onCancel = vi.fn();
  let last: EventDraft | null = null;
  const start: EventDraft = { title: "", date: "2025-03-10", start: "09:00", end: "09:30", people: [], accountId: 1, ...fields };
  render(<Host start={start} onSave={onSave} onCancel={onCancel} seen={(d) => (last = d)} />);
  return { onSave, onCancel, draft: () => last! };
}

test("the Meet link of a Google account, and what a switch to Outlook keeps", () => {
  const { draft } = show({ reminders: [10, 30] });
  expect(screen.getByLabelText("Title")).toBe(document.activeElement);
  screen.getByPlaceholderText("or paste a call link");
  fireEvent.click(screen.getByRole("button", { name: "Add Google Meet" }));
  screen.getByText("Google Meet link, made on save");
  expect(screen.queryByPlaceholderText("or paste a call link")).toBeNull();
  fireEvent.change(screen.getByLabelText("Calendar"), { target: { value: "3" } });
  expect(draft()).toMatchObject({ accountId: 3, meet: false, reminders: [10] });
  expect(screen.queryByRole("button", { name: "Add Google Meet" })).toBeNull();
  screen.getByPlaceholderText("Add a video call link");
});

test("Enter saves, Escape cancels, and neither reaches the page", () => {
  const { onSave, onCancel } = show();
  const page = vi.fn();
  window.addEventListener("keydown", page);
  fireEvent.keyDown(screen.getByLabelText("Title"), { key: "Enter" });
  fireEvent.keyDown(screen.getByLabelText("Notes"), { key: "Enter" });
  fireEvent.keyDown(screen.getByLabelText("Title"), { key: "Escape" });
  fireEvent.keyDown(screen.getByLabelText("Title"), { key: "j" });
  window.removeEventListener("keydown", page);
  expect(onSave).toHaveBeenCalledTimes(1);
  expect(onCancel).toHaveBeenCalledTimes(1);
  expect(page).not.toHaveBeenCalled();
});

test("with people the button reads Save and invite", () => {
  show({ people: ["ann@example.com"] });
  screen.getByRole("button", { name: "Save and invite" });
});
