import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";
import { calendarPrefsStore } from "../core/preferences/calendarPrefs";
import { googleCancelledMessage } from "../settings/signIn";
import type { CalendarListEntry } from "./calendarLists";
import { calendarEvent } from "./testEvents";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const sidecar = (await import("../core/sidecar")).sidecar as unknown as FakeSidecar;
const { WeekSidebar } = await import("./WeekSidebar");

const entry = (fields: Partial<CalendarListEntry>): CalendarListEntry => ({
  accountId: 1,
  calendarId: "c",
  name: "Work",
  kind: "own",
  needsPermission: false,
  needsDeletePermission: false,
  ...fields,
});
let lists: CalendarListEntry[] = [];

beforeEach(() => {
  lists = [];
  calendarPrefsStore.set({ ...calendarPrefsStore.get(), hidden: [], colours: {}, weekNumbers: false });
  sidecar.setConn("connected");
  sidecar.answer({ "calendar.lists": () => ({ calendars: lists }) });
});

afterEach(() => {
  cleanup();
  expect(sidecar.unexpected).toEqual([]);
  sidecar.reset();
});

const flush = () =>
  act(async () => {
    for (let i = 0; i < 8; i++) await Promise.resolve();
  });

async function show(events = [calendarEvent({ accountId: 1, calendar: "Work" })]) {
  const onChanged = vi.fn();
  render(
    <WeekSidebar
      accounts={[
        { id: 1, label: "Gmail" },
        { id: 2, label: "Outlook" },
      ]}
      events={events}
      providers={new Map([[1, "gmail"], [2, "outlook"]])}
      weekStart={new Date(2025, 2, 10).getTime()}
      onWeek={() => {}}
      canCreate
      onNewEvent={() => {}}
      onChanged={onChanged}
      onHold={() => {}}
    />,
  );
  await flush();
  return { onChanged };
}

const calendars = () => screen.getByRole("region", { name: "Calendars" });
const hidden = () => calendarPrefsStore.get().hidden;

describe("the calendar list", () => {
  test("lists hidden calendars unticked under their account, whole names with colons, and skips other accounts", async () => {
    calendarPrefsStore.set({ ...calendarPrefsStore.get(), hidden: ["2:Team: Ops", "-1:Holidays"] });
    await show([calendarEvent({ accountId: 1, calendar: "Work" }), calendarEvent({ accountId: 7, calendar: "Elsewhere" })]);
    const boxes = within(calendars()).getAllByRole("checkbox", { name: /^Show / });
    expect(boxes.map((b) => [b.getAttribute("aria-label"), b.getAttribute("aria-checked")])).toEqual([
      ["Show Work", "true"],
      ["Show Team: Ops", "false"],
      ["Show Holidays", "false"],
    ]);
    expect(calendars().textContent).toContain("Subscribed");
    fireEvent.click(screen.getByRole("checkbox", { name: "Show Team: Ops" }));
    expect(hidden()).toEqual(["-1:Holidays"]);
  });

  test("a custom colour equal to a palette colour rings that swatch and shows the gradient again", async () => {
    await show();
    fireEvent.click(screen.getByTitle("Colour"));
    fireEvent.change(screen.getByLabelText("Custom colour"), { target: { value: "#123456" } });
    expect(screen.getByTestId("custom-swatch").style.background).not.toContain("conic-gradient");
    fireEvent.change(screen.getByLabelText("Custom colour"), { target: { value: "#10b981" } });
    expect(screen.getByTestId("custom-swatch").style.background).toContain("conic-gradient");
    expect(screen.getByRole("button", { name: "Colour #10b981" }).getAttribute("aria-pressed")).toBe("true");
  });
});

describe("removing and deleting", () => {
  test("deleting a hidden own calendar clears it from hidden and reads the events again", async () => {
    calendarPrefsStore.set({ ...calendarPrefsStore.get(), hidden: ["1:Work"] });
    lists = [entry({})];
    sidecar.answer({ "calendar.deleteCalendar": () => ({ ok: true }) });
    const { onChanged } = await show([]);
    fireEvent.click(screen.getByTitle("Colour"));
    expect(screen.queryByRole("button", { name: "Remove" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Delete…" }));
    const dialog = screen.getByRole("dialog", { name: "Delete Work?" });
    expect(dialog.textContent).toContain("every event in it from Google Calendar, for you and anyone you share it with.");
    fireEvent.click(within(dialog).getByRole("button", { name: "Delete" }));
    await flush();
    expect(sidecar.calls.find((c) => c.method === "calendar.deleteCalendar")!.params).toEqual({ accountId: 1, calendarId: "c" });
    expect(hidden()).toEqual([]);
    expect(onChanged).toHaveBeenCalledTimes(1);
    expect(sidecar.callsOf("calendar.lists")).toBe(2);
  });

  test("a cancelled sign-in changes nothing and says nothing; a refusal is shown", async () => {
    calendarPrefsStore.set({ ...calendarPrefsStore.get(), hidden: ["2:Team"] });
    lists = [entry({ accountId: 2, calendarId: "t", name: "Team", kind: "shared", needsPermission: true })];
    let answer: () => unknown = () => {
      throw new Error(googleCancelledMessage);
    };
    sidecar.answer({ "calendar.removeFromList": () => answer() });
    const { onChanged } = await show([]);
    const remove = async () => {
      fireEvent.click(screen.getByTitle("Colour"));
      fireEvent.click(screen.getByRole("button", { name: "Remove" }));
      const dialog = screen.getByRole("dialog", { name: "Remove Team?" });
      expect(dialog.textContent).toContain("in Outlook as well. Nothing is deleted, and you can add it back there. Google first asks, once,");
      fireEvent.click(within(dialog).getByRole("button", { name: "Remove" }));
      await flush();
    };
    await remove();
    expect(hidden()).toEqual(["2:Team"]);
    expect(onChanged).not.toHaveBeenCalled();
    expect(calendars().querySelector(".text-danger")).toBeNull();
    answer = () => {
      throw new Error("The calendar list can't be changed right now.");
    };
    await remove();
    expect(calendars().textContent).toContain("The calendar list can't be changed right now.");
    expect(hidden()).toEqual(["2:Team"]);
  });
});

describe("the month navigator", () => {
  afterEach(() => vi.useRealTimers());

  test("over midnight it follows the new day's month only when it showed the old day's", async () => {
    const { MonthNavigator } = await import("./WeekSidebar");
    vi.useFakeTimers({ toFake: ["Date", "setTimeout", "clearTimeout"] });
    vi.setSystemTime(new Date(2025, 1, 28, 23, 59, 50));
    const monthName = (m: number) => new Intl.DateTimeFormat(undefined, { month: "long", year: "numeric" }).format(new Date(2025, m, 1));
    // The week of Monday 24 February, on the navigator of the page and on one moved back a month.
    render(
      <>
        <MonthNavigator weekStart={new Date(2025, 1, 24).getTime()} onWeek={() => {}} />
        <MonthNavigator weekStart={new Date(2025, 1, 24).getTime()} onWeek={() => {}} />
      </>,
    );
    const [, moved] = screen.getAllByRole("region", { name: "Month" });
    fireEvent.click(within(moved!).getByRole("button", { name: "Previous month" }));
    const titles = () => screen.getAllByRole("region", { name: "Month" }).map((r) => within(r).getByText(/\d{4}/).textContent);
    expect(titles()).toEqual([monthName(1), monthName(0)]);
    act(() => void vi.advanceTimersByTime(11_000));
    expect(titles()).toEqual([monthName(2), monthName(0)]);
  });
});
