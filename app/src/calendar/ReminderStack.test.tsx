import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";
import type { CalendarEvent } from "./events";
import { calendarEvent } from "./testEvents";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});
const notices = vi.hoisted(() => ({ background: false, sent: [] as { title: string; body: string }[] }));
vi.mock("../settings/notifications", () => ({
  appInBackground: () => notices.background,
  sendDesktopNotification: async (text: { title: string; body: string }) => {
    notices.sent.push(text);
    return true;
  },
}));

const sidecar = (await import("../core/sidecar")).sidecar as unknown as FakeSidecar;
const { ReminderStack } = await import("./ReminderStack");

const min = 60_000;
const now = new Date(2025, 2, 12, 9, 55).getTime();
const iso = (t: number) => new Date(t).toISOString();
let events: CalendarEvent[];
const meeting = (id: string, startsIn: number, fields: Partial<CalendarEvent> = {}) =>
  calendarEvent({ id, title: id, start: iso(now + startsIn * min), end: iso(now + (startsIn + 30) * min), reminders: [10], ...fields });

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date", "setInterval", "clearInterval"] });
  vi.setSystemTime(now);
  localStorage.clear();
  notices.background = false;
  notices.sent = [];
  sidecar.setConn("connected");
  sidecar.answer({ "calendar.events": () => ({ events, accounts: [] }) });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  expect(sidecar.unexpected).toEqual([]);
  sidecar.reset();
});

const flush = () =>
  act(async () => {
    for (let i = 0; i < 8; i++) await Promise.resolve();
  });
const cardTitles = () => screen.queryAllByTitle("Show in the calendar").map((b) => b.textContent);

test("several reminders due in the background: every one a card, one notification for the latest", async () => {
  notices.background = true;
  events = [meeting("Stand-up", 5), meeting("Review", 8, { meetingUrl: "https://meet.google.com/abc" }), meeting("Later", 30)];
  render(<ReminderStack onOpen={() => {}} />);
  await flush();
  expect(cardTitles()).toEqual([expect.stringContaining("Stand-up"), expect.stringContaining("Review")]);
  expect(notices.sent).toEqual([{ title: "Review", body: expect.stringMatching(/^In 8 min · .* · Join Google Meet in Quillpost$/) }]);
  // Fired reminders are not raised again at the next tick.
  await act(async () => void vi.advanceTimersByTime(15_000));
  await flush();
  expect(notices.sent).toHaveLength(1);
});

test("a reminder due in the foreground is a card only, and stays quiet when the user switches away", async () => {
  events = [meeting("Stand-up", 5)];
  render(<ReminderStack onOpen={() => {}} />);
  await flush();
  expect(cardTitles()).toHaveLength(1);
  notices.background = true;
  await act(async () => void vi.advanceTimersByTime(15_000));
  await flush();
  expect(notices.sent).toEqual([]);
});

test("a closed card stays closed, also for the next stack; the body opens the event's day", async () => {
  events = [meeting("Stand-up", 5)];
  const onOpen = vi.fn();
  render(<ReminderStack onOpen={onOpen} />);
  await flush();
  fireEvent.click(screen.getByTitle("Show in the calendar"));
  expect(onOpen).toHaveBeenCalledWith(now + 5 * min);
  fireEvent.click(screen.getByRole("button", { name: "Close" }));
  expect(screen.queryByRole("region", { name: "Event reminders" })).toBeNull();
  cleanup();
  render(<ReminderStack onOpen={() => {}} />);
  await flush();
  expect(cardTitles()).toEqual([]);
});
