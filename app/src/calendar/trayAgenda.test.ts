// @vitest-environment jsdom
import { describe, expect, test } from "vitest";
import { formatClock } from "../core/dates";
import type { CalendarEvent } from "./events";
import { calendarEvent } from "./testEvents";
import { agendaTitleName, buildAgenda, type AgendaItem } from "./trayAgenda";

const at = (h: number, m = 0, s = 0) => new Date(2025, 2, 12, h, m, s).getTime();
const iso = (t: number) => new Date(t).toISOString();
const event = (id: string, from: number, to: number, fields: Partial<CalendarEvent> = {}) =>
  calendarEvent({ id, uid: id, title: id, start: iso(from), end: iso(to), ...fields });
const label = (start: number, title: string) => `${formatClock(start)}  ${title}`;
const notes = (items: AgendaItem[]) => items.filter((i) => i.kind === "note").map((i) => i.label);

describe("buildAgenda", () => {
  const running = event("Planning", at(10), at(11));
  const next = event("Review", at(10, 50), at(11, 30), { meetingUrl: "https://zoom.us/j/1" });

  test("at 10:40 the meeting starting within 15 minutes is current, the running one comes later", () => {
    const agenda = buildAgenda([running, next], at(10, 40));
    expect(agenda).toEqual({
      title: "Review · in 10m",
      items: [
        { kind: "note", label: "In 10 min" },
        { kind: "event", label: label(at(10, 50), "Review"), start: at(10, 50) },
        { kind: "join", label: "Join Zoom", url: "https://zoom.us/j/1" },
        { kind: "copy", label: "Copy meeting link", url: "https://zoom.us/j/1" },
        { kind: "separator" },
        { kind: "note", label: "Later today" },
        { kind: "event", label: label(at(10), "Planning"), start: at(10) },
      ],
    });
  });

  test("at 10:30 the running meeting is current", () => {
    const agenda = buildAgenda([running, next], at(10, 30));
    expect(agenda.title).toBe("Planning · now");
    expect(notes(agenda.items)[0]).toBe("Now · ends in 30 min");
  });

  test.each([
    ["59 min 30 s ahead", at(9, 0, 30), "In 60 min", `at ${formatClock(at(10))}`],
    ["exactly 60 min ahead", at(9), `At ${formatClock(at(10))}`, `at ${formatClock(at(10))}`],
  ])("%s", (_name, now, note, when) => {
    const agenda = buildAgenda([event("Planning", at(10), at(11))], now);
    expect(notes(agenda.items)[0]).toBe(note);
    expect(agenda.title).toBe(`Planning · ${when}`);
  });

  test.each([
    [{ name: true, time: false }, "Planning"],
    [{ name: false, time: true }, "In 5m"],
    [{ name: false, time: false }, null],
  ])("title with switches %o is %s", (parts, title) => {
    expect(buildAgenda([event("Planning", at(10), at(11))], at(9, 55), parts).title).toBe(title);
  });

  test("subscribed, all-day, declined and past events stay out; two copies give one entry", () => {
    const events = [
      event("Subscribed", at(12), at(13), { accountId: -1 }),
      event("Holiday", at(0), at(24), { allDay: true, start: "2025-03-12", end: "2025-03-13" }),
      event("Declined", at(12), at(13), { response: "declined" }),
      event("Gone", at(8), at(9)),
    ];
    expect(buildAgenda(events, at(10))).toEqual({ title: null, items: [{ kind: "note", label: "No more events today" }] });
    const copies = [event("Sync", at(12), at(13)), event("Sync", at(12), at(13), { accountId: 2, id: "other" })];
    expect(buildAgenda(copies, at(10)).items.filter((i) => i.kind === "event")).toHaveLength(1);
  });

  test("a long title is cut in the tray title only", () => {
    const title = "Quarterly planning with the whole team";
    expect(agendaTitleName(title)).toBe("Quarterly planning with…");
    const agenda = buildAgenda([event(title, at(10), at(11))], at(9, 55), { name: true, time: false });
    expect(agenda.title).toBe("Quarterly planning with…");
    expect(agenda.items[1]).toMatchObject({ label: label(at(10), title) });
  });
});
