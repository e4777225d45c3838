import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";
import type { CalendarEvent } from "./events";
import { calendarEvent } from "./testEvents";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const sidecar = (await import("../core/sidecar")).sidecar as unknown as FakeSidecar;
const { EventSearch } = await import("./EventSearch");

// Each search waits for the test to answer it.
let waiting: { q: string; answer: (events: CalendarEvent[]) => void; refuse: () => void }[] = [];

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  waiting = [];
  sidecar.setConn("connected");
  sidecar.answer({
    "calendar.search": (p) =>
      new Promise((resolve, reject) => {
        waiting.push({
          q: String(p?.q),
          answer: (events) => resolve({ events }),
          refuse: () => reject(new Error("engine down")),
        });
      }),
  });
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
const wait = (ms: number) =>
  act(async () => {
    vi.advanceTimersByTime(ms);
    for (let i = 0; i < 8; i++) await Promise.resolve();
  });

const field = () => screen.getByRole("combobox", { name: "Search events" });
const type = (text: string) => fireEvent.change(field(), { target: { value: text } });
const sent = () => waiting.map((w) => w.q);
const options = () => screen.queryAllByRole("option").map((o) => o.textContent);
const highlighted = () => screen.getAllByRole("option").findIndex((o) => o.getAttribute("aria-selected") === "true");

function show() {
  const onPick = vi.fn();
  render(<EventSearch onPick={onPick} />);
  fireEvent.focus(field());
  return onPick;
}

const found = [
  calendarEvent({ id: "a", title: "Dentist" }),
  calendarEvent({ id: "b", title: "", start: "2025-03-11", end: "2025-03-12", allDay: true }),
  calendarEvent({ id: "c", title: "Dentist again", start: "2025-03-12T09:00:00+01:00" }),
];

describe("searching", () => {
  test("sends only after a pause, only queries of two characters without the spaces, only the last one", async () => {
    show();
    type("d");
    await wait(1000);
    type("  d ");
    await wait(1000);
    expect(sent()).toEqual([]);

    type("de");
    await wait(200);
    type("den");
    await wait(249);
    expect(sent()).toEqual([]);
    await wait(1);
    expect(sent()).toEqual(["den"]);
    expect(options()).toEqual([]);
    expect(screen.getByText("Searching…")).toBeTruthy();
  });

  test("an answer for an older query is dropped, and the earlier results stay until the new answer", async () => {
    show();
    type("de");
    await wait(250);
    type("den");
    await wait(250);
    waiting[0]!.answer([calendarEvent({ id: "x", title: "Deadline" })]);
    await flush();
    expect(screen.getByText("Searching…")).toBeTruthy();

    waiting[1]!.answer(found);
    await flush();
    expect(options()).toHaveLength(3);
    type("dent");
    await wait(250);
    expect(options()).toHaveLength(3);
    waiting[2]!.answer([]);
    await flush();
    expect(screen.getByText("No events match.")).toBeTruthy();
  });

  test("a failed search reads as no match", async () => {
    show();
    type("zz");
    await wait(250);
    waiting[0]!.refuse();
    await flush();
    expect(screen.getByText("No events match.")).toBeTruthy();
  });
});

describe("the list", () => {
  test("arrows wrap, Enter picks the highlighted event and keeps the query, untitled events read Busy", async () => {
    const onPick = show();
    type("de");
    await wait(250);
    waiting[0]!.answer(found);
    await flush();
    expect(options()[1]).toMatch(/^Busy/);
    expect(options()[0]).toMatch(/Dentist.*, /);
    expect(options()[1]).not.toMatch(/, \d/);

    expect(highlighted()).toBe(0);
    fireEvent.keyDown(field(), { key: "ArrowUp" });
    expect(highlighted()).toBe(2);
    fireEvent.keyDown(field(), { key: "ArrowDown" });
    expect(highlighted()).toBe(0);
    fireEvent.keyDown(field(), { key: "ArrowDown" });
    fireEvent.keyDown(field(), { key: "Enter" });
    expect(onPick).toHaveBeenCalledWith(found[1]);
    expect(screen.queryByRole("listbox")).toBeNull();
    expect((field() as HTMLInputElement).value).toBe("de");
  });

  test("keys typed in the field stay there, and Escape clears the query and closes the list", async () => {
    const outside = vi.fn();
    window.addEventListener("keydown", outside);
    show();
    type("de");
    await wait(250);
    waiting[0]!.answer(found);
    await flush();
    fireEvent.keyDown(field(), { key: "j" });
    fireEvent.keyDown(field(), { key: "Escape" });
    window.removeEventListener("keydown", outside);
    expect(outside).not.toHaveBeenCalled();
    expect((field() as HTMLInputElement).value).toBe("");
    expect(screen.queryByRole("listbox")).toBeNull();
  });

  test("a press on an option picks it", async () => {
    const onPick = show();
    type("de");
    await wait(250);
    waiting[0]!.answer(found);
    await flush();
    fireEvent.mouseDown(screen.getAllByRole("option")[2]!);
    expect(onPick).toHaveBeenCalledWith(found[2]);
  });
});
