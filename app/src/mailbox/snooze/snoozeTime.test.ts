import { afterEach, describe, expect, test, vi } from "vitest";
import { setDateFormats } from "../../core/dates";

// Local time matters here: Sweden, which leaves summer time on 25 October 2026
// and enters it on 29 March 2026.
vi.stubEnv("TZ", "Europe/Stockholm");
const { parseSnoozeTime, snoozeLabel, snoozePresets } = await import("./snoozeTime");

const local = (y: number, mo: number, d: number, h = 0, mi = 0) => new Date(y, mo - 1, d, h, mi).getTime();
// Tuesday 10 November 2026, 16:30.
const now = local(2026, 11, 10, 16, 30);

afterEach(() => setDateFormats(null));

test("the test runs in Swedish time", () => {
  expect(new Date(now).getTimezoneOffset()).toBe(-60);
  expect(new Date(local(2026, 7, 1)).getTimezoneOffset()).toBe(-120);
});

describe("parseSnoozeTime", () => {
  const cases: [string, number | null][] = [
    ["in 3 hours", local(2026, 11, 10, 19, 30)],
    ["3h", local(2026, 11, 10, 19, 30)],
    ["3 hours", local(2026, 11, 10, 19, 30)],
    ["later", local(2026, 11, 10, 19, 30)],
    ["Later Today", local(2026, 11, 10, 19, 30)],
    ["an hour", local(2026, 11, 10, 17, 30)],
    ["in a week", local(2026, 11, 17, 16, 30)],
    ["90m", local(2026, 11, 10, 18, 0)],
    ["1.5 hours", local(2026, 11, 10, 18, 0)],
    ["tonight", local(2026, 11, 10, 20, 0)],
    ["this evening", local(2026, 11, 10, 20, 0)],
    ["5pm", local(2026, 11, 10, 17, 0)],
    ["17:00", local(2026, 11, 10, 17, 0)],
    ["4pm", local(2026, 11, 11, 16, 0)],
    ["3", local(2026, 11, 11, 3, 0)],
    ["noon", local(2026, 11, 11, 12, 0)],
    ["20.11", local(2026, 11, 10, 20, 11)],
    ["20.11.", local(2026, 11, 20, 9, 0)],
    ["20.11.2026 14:00", local(2026, 11, 20, 14, 0)],
    ["2026-11-20 9am", local(2026, 11, 20, 9, 0)],
    ["today 9am", null],
    ["today 18:00", local(2026, 11, 10, 18, 0)],
    ["tomorrow", local(2026, 11, 11, 9, 0)],
    ["tmr at 7", local(2026, 11, 11, 7, 0)],
    ["tuesday", local(2026, 11, 17, 9, 0)],
    ["friday 14:00", local(2026, 11, 13, 14, 0)],
    ["next friday", local(2026, 11, 13, 9, 0)],
    ["thurs", local(2026, 11, 12, 9, 0)],
    ["1.11.", local(2027, 11, 1, 9, 0)],
    ["10.11.", null],
    ["31.11.", null],
    ["2026-02-30", null],
    ["20.11.26", null],
    ["may 10:30", null],
    ["10 may 10:30", local(2027, 5, 10, 10, 30)],
    ["3 march", local(2027, 3, 3, 9, 0)],
    ["3 march 5pm", local(2027, 3, 3, 17, 0)],
    ["march 3 5pm", local(2027, 3, 3, 17, 0)],
    ["nov 20", local(2026, 11, 20, 9, 0)],
    ["until friday at 8am", local(2026, 11, 13, 8, 0)],
    ["  ON   friday ", local(2026, 11, 13, 9, 0)],
    ["weekend", local(2026, 11, 14, 9, 0)],
    ["next weekend", local(2026, 11, 14, 9, 0)],
    ["next week", local(2026, 11, 16, 9, 0)],
    ["next month", local(2026, 12, 1, 9, 0)],
    ["tonight 9pm", null],
    ["tomorrow evening", null],
    ["1 month", null],
    ["12am", local(2026, 11, 11, 0, 0)],
    ["12pm", local(2026, 11, 11, 12, 0)],
    ["13pm", null],
    ["9:60", null],
    ["", null],
    ["soon", null],
  ];
  test.each(cases)("%j", (text, expected) => {
    expect(parseSnoozeTime(text, now)).toBe(expected);
  });

  test("after 20:30 tonight is tomorrow's", () => {
    expect(parseSnoozeTime("tonight", local(2026, 11, 10, 20, 30))).toBe(local(2026, 11, 11, 20, 0));
  });

  test("durations are exact lengths across the change to summer time; days keep their hour", () => {
    const saturday = local(2026, 3, 28, 16, 30);
    const oneDay = parseSnoozeTime("in 1 day", saturday)!;
    expect(oneDay - saturday).toBe(86_400_000);
    expect(new Date(oneDay).getHours()).toBe(17); // the clocks went forward overnight
    expect(parseSnoozeTime("tomorrow", saturday)).toBe(local(2026, 3, 29, 9, 0));
    expect(parseSnoozeTime("sunday 9am", saturday)).toBe(local(2026, 3, 29, 9, 0));
  });
});

describe("snoozeLabel", () => {
  test.each([
    [local(2026, 11, 10, 19, 30), "Today 19:30"],
    [local(2026, 11, 11, 9, 0), "Tomorrow 09:00"],
    [local(2026, 11, 13, 9, 0), "Fri 09:00"],
    [local(2026, 11, 16, 23, 59), "Mon 23:59"],
    [local(2026, 11, 17, 9, 0), "Tue 17 Nov 09:00"],
    [local(2026, 11, 20, 9, 0), "Fri 20 Nov 09:00"],
    [local(2027, 1, 4, 9, 0), "Mon 4 Jan 2027 09:00"],
  ])("%#: %s", (moment, label) => {
    expect(snoozeLabel(moment, now)).toBe(label);
  });

  test("uses the shell's time pattern when there is one", () => {
    setDateFormats({ locale: "en-US", time: "h:mm a", date: null, dayMonth: null, full: null });
    expect(snoozeLabel(local(2026, 11, 11, 9, 0), now)).toBe("Tomorrow 9:00 AM");
  });
});

describe("snoozePresets", () => {
  test("at 16:30 all five, in order", () => {
    expect(snoozePresets(now)).toEqual([
      { label: "Later today", at: local(2026, 11, 10, 19, 30) },
      { label: "Tonight", at: local(2026, 11, 10, 20, 0) },
      { label: "Tomorrow", at: local(2026, 11, 11, 9, 0) },
      { label: "This weekend", at: local(2026, 11, 14, 9, 0) },
      { label: "Next week", at: local(2026, 11, 16, 9, 0) },
    ]);
  });

  test.each([
    [local(2026, 11, 10, 18, 0), ["Tonight", "Tomorrow", "This weekend", "Next week"]],
    [local(2026, 11, 10, 19, 0), ["Tomorrow", "This weekend", "Next week"]],
  ])("later in the day fewer: %#", (at, labels) => {
    expect(snoozePresets(at).map((p) => p.label)).toEqual(labels);
  });

  test("on a Saturday the weekend is a week away, on a Monday so is next week", () => {
    const saturday = snoozePresets(local(2026, 11, 14, 8, 0)).find((p) => p.label === "This weekend")!;
    expect(saturday.at).toBe(local(2026, 11, 21, 9, 0));
    const monday = snoozePresets(local(2026, 11, 16, 8, 0)).find((p) => p.label === "Next week")!;
    expect(monday.at).toBe(local(2026, 11, 23, 9, 0));
  });
});
