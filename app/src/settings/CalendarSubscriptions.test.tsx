import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const { sidecar: realSidecar } = await import("../core/sidecar");
const sidecar = realSidecar as unknown as FakeSidecar;
const { CalendarSubscriptions } = await import("./CalendarSubscriptions");

let list: { id: string; name: string; url: string; error?: string }[];

beforeEach(() => {
  sidecar.methods = {};
  sidecar.calls.length = 0;
  sidecar.unexpected.length = 0;
  sidecar.setConn("connected");
  list = [
    { id: "-1:subscription", name: "Holidays", url: "webcal://calendars.example.com/h.ics" },
    { id: "-2:subscription", name: "Club", url: "https://club.example/c.ics", error: "club.example answered 404 Not Found." },
  ];
  sidecar.answer({ "calendar.subscriptions": () => ({ subscriptions: list }) });
});
afterEach(() => {
  cleanup();
  expect(sidecar.unexpected).toEqual([]);
});

const field = () => screen.getByRole("textbox", { name: "Calendar link" });
const button = () => screen.getByRole("button", { name: "Subscribe" });

test("each subscription shows its host, or why its last reading failed", async () => {
  render(<CalendarSubscriptions />);
  expect(await screen.findByText("calendars.example.com")).toBeTruthy();
  expect(screen.getByText("Last read failed: club.example answered 404 Not Found.")).toBeTruthy();
  expect(screen.queryByText("club.example")).toBeNull();
  expect(field().getAttribute("placeholder")).toBe("webcal:// or https:// link to a calendar");
});

test("a link of spaces cannot be sent; a link is sent trimmed, the field emptied and the list read again", async () => {
  let answer!: () => void;
  sidecar.answer({
    "calendar.subscribe": () =>
      new Promise<{ id: string }>((resolve) => {
        answer = () => {
          list = [...list, { id: "-3:subscription", name: "Sports", url: "https://sports.example/s.ics" }];
          resolve({ id: "-3:subscription" });
        };
      }),
  });
  render(<CalendarSubscriptions />);
  await screen.findByText("Holidays");
  fireEvent.change(field(), { target: { value: "   " } });
  expect((button() as HTMLButtonElement).disabled).toBe(true);
  fireEvent.submit(field());
  expect(sidecar.callsOf("calendar.subscribe")).toBe(0);

  fireEvent.change(field(), { target: { value: "  https://sports.example/s.ics " } });
  fireEvent.submit(field());
  await waitFor(() => expect((button() as HTMLButtonElement).disabled).toBe(true));
  // A second Enter while busy sends nothing more.
  fireEvent.submit(field());
  expect(sidecar.calls.filter((c) => c.method === "calendar.subscribe").map((c) => c.params)).toEqual([
    { url: "https://sports.example/s.ics" },
  ]);
  answer();
  expect(await screen.findByText("sports.example")).toBeTruthy();
  expect((field() as HTMLInputElement).value).toBe("");
  expect(sidecar.callsOf("calendar.subscriptions")).toBe(2);
});

test("a refused link keeps what was typed and shows why; unsubscribing sends the id and reads the list again", async () => {
  sidecar.answer({
    "calendar.subscribe": () => {
      throw new Error("This link doesn't lead to a calendar.");
    },
    "calendar.unsubscribe": (p) => {
      list = list.filter((s) => s.id !== (p as { id: string }).id);
      return { ok: true };
    },
  });
  render(<CalendarSubscriptions />);
  await screen.findByText("Holidays");
  fireEvent.change(field(), { target: { value: "https://example.com/page" } });
  fireEvent.click(button());
  expect((await screen.findByRole("alert")).textContent).toBe("This link doesn't lead to a calendar.");
  expect((field() as HTMLInputElement).value).toBe("https://example.com/page");

  fireEvent.click(screen.getByRole("button", { name: "Unsubscribe from Holidays" }));
  await waitFor(() => expect(screen.queryByText("Holidays")).toBeNull());
  expect(sidecar.calls.find((c) => c.method === "calendar.unsubscribe")?.params).toEqual({ id: "-1:subscription" });
});
