import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";
import { formatClock } from "../core/dates";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const sidecar = (await import("../core/sidecar")).sidecar as unknown as FakeSidecar;
const { SchedulePicker } = await import("./SchedulePicker");
const { readOfferName } = await import("./pickTime");

const base = "https://pick.example";
const url = `${base}/p/0123456789abcdef0123456789abcdef`;
// Monday 10 March 2025, 08:00; the grid's Wednesday is free all day.
const now = new Date(2025, 2, 10, 8, 0).getTime();
const wednesday = new Date(2025, 2, 12).getTime();
const at = (h: number, m = 0) => new Date(2025, 2, 12, h, m).getTime();

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(now);
  localStorage.clear();
  sidecar.reset();
  sidecar.setConn("connected");
  sidecar.answer({
    "calendar.events": () => ({ events: [], accounts: [] }),
    "offers.name": () => ({ name: "Maya Lindqvist" }),
    "offers.create": () => ({ url }),
  });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  expect(sidecar.unexpected).toEqual([]);
});

function show(props: Partial<Parameters<typeof SchedulePicker>[0]> = {}) {
  const handlers = { onClose: vi.fn(), onInsert: vi.fn(), onInsertLink: vi.fn(), onInsertButtons: vi.fn() };
  render(<SchedulePicker accountId={1} provider="gmail" subject="Re: Fwd: Budget" base={base} {...handlers} {...props} />);
  return handlers;
}

const column = () => document.querySelector(`[data-day="${wednesday}"]`) as HTMLElement;
const y = (h: number, m = 0) => (h + m / 60) * 40;
function dragOn(fromY: number, toY?: number) {
  fireEvent.pointerDown(column(), { button: 0, clientY: fromY, pointerId: 1 });
  if (toY !== undefined) fireEvent.pointerMove(column(), { clientY: toY, pointerId: 1 });
  fireEvent.pointerUp(column(), { clientY: toY ?? fromY, pointerId: 1 });
}
const insertButton = () => screen.getByRole("button", { name: "Insert" }) as HTMLButtonElement;
const status = () => screen.getByRole("status").textContent;

test("a click picks one meeting; Insert makes an offer and hands over its time buttons", async () => {
  const { onInsertButtons } = show();
  expect((screen.getByRole("textbox", { name: "Meeting title" }) as HTMLInputElement).value).toBe("Budget");
  await vi.waitFor(() => expect((screen.getByRole("textbox", { name: "Your name" }) as HTMLInputElement).value).toBe("Maya Lindqvist"));
  expect(screen.getByText("Drag over the times that suit you.")).toBeTruthy();
  dragOn(y(14, 7));
  expect(status()).toBe("1 time, 30 min");
  fireEvent.click(insertButton());
  await vi.waitFor(() => expect(onInsertButtons).toHaveBeenCalledTimes(1));
  const create = sidecar.calls.find((c) => c.method === "offers.create")!.params;
  expect(create).toEqual({ accountId: 1, base, title: "Budget", from: "Maya Lindqvist", slots: [{ start: at(14), end: at(14, 30) }], video: "" });
  const card = onInsertButtons.mock.calls[0]![0];
  expect(card.url).toBe(url);
  expect(card.days[0].times).toEqual([{ href: `${url}?t=${at(14)}`, label: formatClock(at(14)) }]);
  // The sidecar's own name is not stored as the user's.
  expect(readOfferName(1)).toBe("");
});

const nameLoaded = () =>
  vi.waitFor(() => expect((screen.getByRole("textbox", { name: "Your name" }) as HTMLInputElement).value).not.toBe(""));

test("dragging picks a range; removing its 10:30 chip leaves 10:00–10:30", async () => {
  show();
  await nameLoaded();
  dragOn(y(10), y(11));
  expect(status()).toBe("2 times, 30 min each");
  fireEvent.click(screen.getByRole("button", { name: new RegExp(`^Remove .*, ${formatClock(at(10, 30))}$`) }));
  expect(status()).toBe("1 time, 30 min");
  expect(within(screen.getByLabelText("Picked times")).getAllByRole("button")).toHaveLength(1);
});

test("limits and fields: thirteen times, times too short, a missing name, an own link", async () => {
  show();
  fireEvent.change(screen.getByRole("combobox", { name: "Length" }), { target: { value: "15" } });
  dragOn(y(10), y(13, 15));
  expect(status()).toBe("That is 13 times. One email holds up to 12.");
  expect(insertButton().disabled).toBe(true);
  fireEvent.click(screen.getAllByRole("button", { name: "Remove these times" })[0]!);

  fireEvent.change(screen.getByRole("combobox", { name: "Length" }), { target: { value: "30" } });
  dragOn(y(16), y(16, 20));
  expect(status()).toBe("The picked times are shorter than the meeting.");
  fireEvent.click(screen.getAllByRole("button", { name: "Remove these times" })[0]!);

  dragOn(y(9));
  await nameLoaded();
  fireEvent.change(screen.getByRole("textbox", { name: "Your name" }), { target: { value: " " } });
  expect(status()).toBe("Add your name.");
  fireEvent.change(screen.getByRole("textbox", { name: "Your name" }), { target: { value: "Maya" } });
  fireEvent.change(screen.getByRole("combobox", { name: "Video call" }), { target: { value: "link" } });
  fireEvent.change(screen.getByRole("textbox", { name: "https:// call link" }), { target: { value: "http://x" } });
  expect(status()).toBe("A video call link starts with https://");
  expect(insertButton().disabled).toBe(true);
});

test("a failed offer keeps the dialog and shows why; Insert as link hands over the link and stores a typed name", async () => {
  sidecar.answer({ "offers.create": () => Promise.reject(new Error("The service is down.")) });
  const { onInsertLink } = show();
  dragOn(y(9));
  await nameLoaded();
  fireEvent.change(screen.getByRole("textbox", { name: "Your name" }), { target: { value: "Maya L." } });
  fireEvent.click(insertButton());
  await vi.waitFor(() => expect(status()).toBe("The service is down."));
  sidecar.answer({ "offers.create": () => ({ url }) });
  fireEvent.click(screen.getByRole("button", { name: "More ways to insert" }));
  fireEvent.click(screen.getByRole("menuitem", { name: "Insert as link" }));
  await vi.waitFor(() => expect(onInsertLink).toHaveBeenCalledWith(url));
  expect(readOfferName(1)).toBe("Maya L.");
});

test("Google Meet is offered only for Gmail; Escape closes the menu, then the dialog", async () => {
  show({ provider: "outlook" });
  const options = () => within(screen.getByRole("combobox", { name: "Video call" })).getAllByRole("option").map((o) => o.textContent);
  expect(options()).toEqual(["No video call", "Own call link"]);
  cleanup();
  const { onClose } = show();
  expect(options()).toEqual(["No video call", "Google Meet", "Own call link"]);
  await nameLoaded();
  dragOn(y(9));
  fireEvent.click(screen.getByRole("button", { name: "More ways to insert" }));
  fireEvent.keyDown(window, { key: "Escape" });
  expect(screen.queryByRole("menuitem")).toBeNull();
  expect(onClose).not.toHaveBeenCalled();
  fireEvent.keyDown(window, { key: "Escape" });
  expect(onClose).toHaveBeenCalledTimes(1);
});

test("without a pick-a-time service it inserts the free times as a sentence", () => {
  const { onInsert } = show({ base: "" });
  expect(screen.queryByRole("textbox", { name: "Meeting title" })).toBeNull();
  expect(insertButton().disabled).toBe(true);
  dragOn(y(10), y(11));
  expect(status()).toMatch(/^Does 30 min on Wednesday \(.*\) work\? I can do .*10:00.*11:00/);
  fireEvent.click(insertButton());
  expect(onInsert).toHaveBeenCalledWith(status());
  expect(sidecar.callsOf("offers.name")).toBe(0);
});
