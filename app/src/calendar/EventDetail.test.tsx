import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterAll, afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";
import type { CalendarEvent, EventPerson } from "./events";
import { calendarEvent, setTestTimeZone } from "./testEvents";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const sidecar = (await import("../core/sidecar")).sidecar as unknown as FakeSidecar;
const { EventDetail } = await import("./EventDetail");
const { attendeeInitials, peopleSummary } = await import("./AttendeeRow");
const { noteParts } = await import("./NotesText");

const restoreZone = setTestTimeZone("Europe/Stockholm");
afterAll(() => restoreZone());

let refuse: string | null = null;
beforeEach(() => {
  refuse = null;
  sidecar.setConn("connected");
  const answer = () => {
    if (refuse) throw new Error(refuse);
    return { ok: true };
  };
  sidecar.answer({ "calendar.update": answer, "calendar.respond": answer, "calendar.remind": answer, "calendar.delete": answer });
});

afterEach(() => {
  cleanup();
  expect(sidecar.unexpected).toEqual([]);
  sidecar.reset();
});

const flush = () =>
  act(async () => {
    for (let i = 0; i < 6; i++) await Promise.resolve();
  });

const person = (name: string, response = "accepted"): EventPerson => ({ name, email: `${name.toLowerCase()}@example.com`, response });

// A null provider: the accounts did not say.
function show(fields: Partial<CalendarEvent> = {}, provider: string | null = "gmail", duplicate = false) {
  const onClose = vi.fn();
  const onChanged = vi.fn();
  render(
    <EventDetail
      event={calendarEvent(fields)}
      provider={provider ?? undefined}
      accounts={[{ id: 1, label: "Gmail" }]}
      onClose={onClose}
      onChanged={onChanged}
      onDuplicate={duplicate ? () => {} : undefined}
    />,
  );
  return { onClose, onChanged };
}

const panel = () => screen.getByRole("region", { name: "Event" });
const button = (name: string | RegExp) => within(panel()).getByRole("button", { name });
const hasButton = (name: string) => within(panel()).queryByRole("button", { name }) !== null;
const paramsOf = (method: string) => sidecar.calls.filter((c) => c.method === method).map((c) => c.params);

describe("what may be changed", () => {
  test.each([
    { name: "own Google event", fields: {}, provider: "gmail", fields_: true, remind: true, hint: false },
    { name: "someone else's event", fields: { organizedByMe: false, response: "accepted" }, provider: "gmail", fields_: false, remind: true, hint: false },
    { name: "own IMAP event", fields: {}, provider: "imap", fields_: false, remind: false, hint: false },
    { name: "unknown provider", fields: {}, provider: null, fields_: false, remind: false, hint: false },
    { name: "repeating iCloud event", fields: { recurring: true, href: "/a.ics" }, provider: "icloud", fields_: false, remind: true, hint: true },
    { name: "single iCloud event without href", fields: { reminders: [10, 60] }, provider: "icloud", fields_: true, remind: false, hint: false },
  ])("$name", ({ fields, provider, fields_, remind, hint }) => {
    show(fields, provider);
    expect(within(panel()).queryByLabelText("Title") !== null).toBe(fields_);
    expect(hasButton("Delete")).toBe(fields_);
    expect(within(panel()).queryAllByLabelText("Reminder").length > 0).toBe(remind);
    expect(within(panel()).queryByText("Change repeating iCloud events in Calendar on your Mac or phone.") !== null).toBe(hint);
  });

  test("someone else's event with Duplicate: the answer buttons, and only Duplicate in the footer", () => {
    show({ organizedByMe: false, response: "needs-action", organizer: "ann@example.com", people: [person("Ann")] }, "gmail", true);
    expect(within(panel()).getByRole("group", { name: "Your answer" })).toBeTruthy();
    expect(hasButton("Duplicate")).toBe(true);
    expect(hasButton("Delete")).toBe(false);
  });

  test("a single iCloud event without href shows its reminders as text", () => {
    show({ reminders: [60, 10] }, "icloud");
    within(panel()).getByText("1 hour before, 10 min before");
  });
});

test("five people: the organizer first, three others and See all 5", () => {
  const people = [person("Ann"), person("Bo", "declined"), person("Cy", "tentative"), person("Di", "needs-action"), person("Ed")];
  show({ organizedByMe: false, response: "accepted", organizer: "bo@example.com", people });
  const rows = within(within(panel()).getByRole("list", { name: "People" })).getAllByRole("listitem");
  expect(rows.map((r) => r.textContent)).toEqual(["BBoOrganizer", "AAnn", "CCy", "DDi"]);
  within(panel()).getByText("5 people · 2 yes, 1 maybe, 1 no, 1 awaiting");
  fireEvent.click(button("See all 5"));
  expect(within(within(panel()).getByRole("list", { name: "People" })).getAllByRole("listitem")).toHaveLength(5);
  expect(hasButton("See all 5")).toBe(false);
});

test.each([
  ["Ann Example", "AE"],
  ["maya.lindqvist@gmail.com", "ML"],
  ["jo-anne_smith", "JA"],
  ["", "?"],
])("initials of %j: %s", (name, initials) => {
  expect(attendeeInitials(name)).toBe(initials);
});

test("peopleSummary counts only what is there", () => {
  expect(peopleSummary([{ response: "accepted" }])).toBe("1 person · 1 yes");
  expect(peopleSummary([{ response: "" }, { response: "" }])).toBe("2 people");
});

test("links in notes: a full stop after one stays text", () => {
  expect(noteParts("See https://example.com/a(b). Or http://x.org/?q=1!")).toEqual([
    { text: "See " },
    { link: "https://example.com/a" },
    { text: "(b). Or " },
    { link: "http://x.org/?q=1" },
    { text: "!" },
  ]);
});

describe("calls", () => {
  test("Save sends the change, closes, then asks for the events again", async () => {
    const { onClose, onChanged } = show({ notes: "Old" });
    fireEvent.change(within(panel()).getByLabelText("Notes"), { target: { value: "New" } });
    fireEvent.click(button("Save changes"));
    await flush();
    expect(paramsOf("calendar.update")).toEqual([
      {
        accountId: 1,
        id: "e1",
        calendarId: "primary",
        title: "Meeting",
        start: "2025-03-10T08:00:00.000Z",
        end: "2025-03-10T09:00:00.000Z",
        timeZone: "Europe/Stockholm",
        people: [],
        location: "",
        notes: "New",
      },
    ]);
    expect(onClose).toHaveBeenCalled();
    expect(onChanged).toHaveBeenCalled();
    expect(onClose.mock.invocationCallOrder[0]!).toBeLessThan(onChanged.mock.invocationCallOrder[0]!);
  });

  test("a refused save shows the message and keeps the draft", async () => {
    refuse = "Only the organizer can change this event.";
    const { onClose } = show();
    fireEvent.change(within(panel()).getByLabelText("Title"), { target: { value: "Renamed" } });
    fireEvent.click(button("Save changes"));
    await flush();
    within(panel()).getByText("Only the organizer can change this event.");
    expect(within(panel()).getByLabelText("Title")).toHaveProperty("value", "Renamed");
    expect(onClose).not.toHaveBeenCalled();
  });

  test("an end before the start is refused before sending", async () => {
    show();
    fireEvent.click(button("Change the time"));
    fireEvent.change(within(panel()).getByLabelText("Ends"), { target: { value: "08:00" } });
    fireEvent.click(button("Save changes"));
    await flush();
    within(panel()).getByText("The event ends before it starts.");
    expect(paramsOf("calendar.update")).toEqual([]);
  });

  test("Escape in the title puts the starting draft back; Enter saves", async () => {
    show();
    const title = within(panel()).getByLabelText("Title");
    fireEvent.change(title, { target: { value: "Renamed" } });
    fireEvent.keyDown(title, { key: "Escape" });
    expect(title).toHaveProperty("value", "Meeting");
    expect(hasButton("Save changes")).toBe(false);
    fireEvent.change(title, { target: { value: "Renamed" } });
    fireEvent.keyDown(title, { key: "Enter" });
    await flush();
    expect(paramsOf("calendar.update")).toHaveLength(1);
  });

  test("an answer with a note; the panel stays open", async () => {
    const { onClose, onChanged } = show({ organizedByMe: false, response: "needs-action", organizer: "ann@example.com", people: [person("Ann")] });
    fireEvent.click(button("Add a note"));
    fireEvent.change(within(panel()).getByLabelText("Note to the organizer"), { target: { value: "  Late by 5  " } });
    fireEvent.click(button("Maybe"));
    await flush();
    expect(paramsOf("calendar.respond")).toEqual([{ accountId: 1, id: "e1", calendarId: "primary", response: "tentative", note: "Late by 5" }]);
    expect(button("Maybe").getAttribute("aria-pressed")).toBe("true");
    expect(onChanged).toHaveBeenCalled();
    expect(onClose).not.toHaveBeenCalled();
  });

  test("reminders go at once with the whole list; Outlook keeps one", async () => {
    show({ reminders: [10] }, "outlook");
    expect(hasButton("Add reminder")).toBe(false);
    fireEvent.change(within(panel()).getByLabelText("Reminder"), { target: { value: "30" } });
    await flush();
    expect(paramsOf("calendar.remind")).toEqual([{ accountId: 1, id: "e1", calendarId: "primary", reminders: [30] }]);
  });

  test("delete asks first; Keep sends nothing", async () => {
    const { onClose } = show({ people: [person("Ann")] });
    fireEvent.click(button("Delete"));
    fireEvent.click(button("Keep"));
    expect(paramsOf("calendar.delete")).toEqual([]);
    fireEvent.click(button("Delete"));
    fireEvent.click(button("Delete and tell 1 person"));
    await flush();
    expect(paramsOf("calendar.delete")).toEqual([{ accountId: 1, id: "e1", calendarId: "primary" }]);
    expect(onClose).toHaveBeenCalled();
  });
});
