import { act, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, test } from "vitest";
import { calendarPrefsStore } from "../core/preferences";
import {
  defaultCalendarAccount,
  setCalendarColour,
  setCalendarVisible,
  setDockDetails,
  setHideWeekends,
  setLastAccount,
  setSecondZone,
  setWeekNumbers,
  useCalendarPrefs,
} from "./calendarPrefs";

const key = "quillpost.calendarPrefs";
const stored = () => JSON.parse(localStorage.getItem(key)!) as Record<string, unknown>;

afterEach(() => {
  localStorage.clear();
  calendarPrefsStore.reload();
});

describe("the setters", () => {
  test("hiding a calendar twice keeps it once; showing it removes it", () => {
    setCalendarVisible("1:Work", false);
    setCalendarVisible("2:Home", false);
    setCalendarVisible("1:Work", false);
    expect(calendarPrefsStore.get().hidden).toEqual(["2:Home", "1:Work"]);
    setCalendarVisible("1:Work", true);
    expect(stored().hidden).toEqual(["2:Home"]);
  });

  test("every write holds all seven fields", () => {
    setCalendarColour("1:Work", "#ff0000");
    setHideWeekends(true);
    setWeekNumbers(false);
    setSecondZone("Asia/Tokyo");
    setDockDetails(true);
    expect(stored()).toEqual({
      hidden: [],
      colours: { "1:Work": "#ff0000" },
      hideWeekends: true,
      dockDetails: true,
      lastAccount: null,
      secondZone: "Asia/Tokyo",
      weekNumbers: false,
    });
  });

  test("the last account is written only when it changes", () => {
    setLastAccount(4);
    const seen: number[] = [];
    const stop = calendarPrefsStore.subscribe(() => seen.push(calendarPrefsStore.get().lastAccount!));
    localStorage.removeItem(key);
    setLastAccount(4);
    expect(localStorage.getItem(key)).toBeNull();
    expect(seen).toEqual([]);
    setLastAccount(7);
    expect(seen).toEqual([7]);
    stop();
  });

  test("the hook redraws on each save", () => {
    function Weekends() {
      return <p>{useCalendarPrefs().hideWeekends ? "hidden" : "shown"}</p>;
    }
    render(<Weekends />);
    expect(screen.getByText("shown")).toBeTruthy();
    act(() => setHideWeekends(true));
    expect(screen.getByText("hidden")).toBeTruthy();
  });
});

test("reading a stored value field by field", () => {
  localStorage.setItem(key, '{"hidden":"x","colours":[1],"weekNumbers":"no","secondZone":"","lastAccount":"7","dockDetails":1}');
  calendarPrefsStore.reload();
  expect(calendarPrefsStore.get()).toEqual({
    hidden: [],
    colours: {},
    hideWeekends: false,
    dockDetails: false,
    lastAccount: null,
    secondZone: null,
    weekNumbers: true,
  });
  localStorage.setItem(key, "{not json");
  calendarPrefsStore.reload();
  expect(calendarPrefsStore.get().weekNumbers).toBe(true);
});

test.each([
  [[4, 7], undefined, 9, 7, 7],
  [[4, 7], undefined, 9, null, 4],
  [[4, 7], 7, 4, null, 7],
  [[4, 7], 9, 4, 7, 4],
  [[], 1, 1, 1, undefined],
] as const)("defaultCalendarAccount(%j, %s, %s) with last %s is %s", (ids, preferred, given, last, expected) => {
  calendarPrefsStore.set({ ...calendarPrefsStore.get(), lastAccount: last });
  expect(defaultCalendarAccount(ids, preferred, given)).toBe(expected);
});
