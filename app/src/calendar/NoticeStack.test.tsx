import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";
import type { PickNotice, PickState } from "./pickNotices";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});
vi.mock("../settings/notifications", () => ({
  appInBackground: () => false,
  sendDesktopNotification: async () => true,
  mutedNotificationAccounts: () => new Set(),
}));

const sidecar = (await import("../core/sidecar")).sidecar as unknown as FakeSidecar;
const { NoticeStack } = await import("./NoticeStack");
const { picksToldStore } = await import("../core/preferences");

const start = new Date(2025, 2, 12, 14, 0).getTime();
let list: PickNotice[];
const pick = (id: string, state: PickState, more: Partial<PickNotice> = {}): PickNotice => ({
  id,
  pickId: "p-" + id,
  state,
  start,
  email: `${id}@x.test`,
  title: `Meeting ${id}`,
  noMeet: false,
  clash: "",
  accountId: 1,
  ...more,
});

beforeEach(() => {
  sidecar.reset();
  picksToldStore.set([]);
  sidecar.setConn("connected");
  sidecar.answer({ "offers.notices": () => ({ notices: list }) });
});

afterEach(() => {
  cleanup();
  expect(sidecar.unexpected).toEqual([]);
});

const answers = () => sidecar.calls.filter((c) => c.method === "offers.answer").map((c) => c.params);
const cards = () => screen.queryAllByRole("region").filter((r) => r.tagName === "SECTION");
const show = (onReply = vi.fn(), onOpen = vi.fn()) => render(<NoticeStack invites={false} onOpen={onOpen} onReply={onReply} />);

test("five notices of which two wait: collapsed shows those two and one more; expanding shows all; fewer collapses", async () => {
  list = [pick("a", "booked"), pick("b", "ask"), pick("c", "missed"), pick("d", "clash"), pick("e", "booking")];
  show();
  const more = await screen.findByRole("button", { name: "2 more" });
  expect(cards().map((c) => c.getAttribute("aria-label"))).toEqual([
    expect.stringMatching(/^Book .* with b@x\.test\?$/),
    expect.stringMatching(/d@x\.test picked .*, but you're busy/),
    expect.stringMatching(/^a@x\.test picked/),
  ]);
  expect(more.getAttribute("aria-expanded")).toBe("false");
  fireEvent.click(more);
  expect(cards()).toHaveLength(5);
  expect(screen.getByRole("button", { name: "Show fewer" }).getAttribute("aria-expanded")).toBe("true");

  list = list.slice(0, 3);
  await act(async () => sidecar.pushPicks());
  await vi.waitFor(() => expect(cards()).toHaveLength(3));
  expect(screen.queryByRole("button", { name: /more|Show fewer/ })).toBeNull();
});

test("Book twice on one notice books once; another notice stays usable meanwhile; a failure shows on its own card", async () => {
  list = [pick("a", "ask"), pick("b", "unsure")];
  let finish!: () => void;
  sidecar.answer({
    "offers.answer": (p) => {
      if (p?.id === "b") throw new Error("The calendar said no.");
      return new Promise<null>((r) => (finish = () => r(null)));
    },
  });
  show();
  const a = await screen.findByRole("region", { name: /with a@x\.test/ });
  const b = screen.getByRole("region", { name: /with b@x\.test/ });
  fireEvent.click(within(a).getByRole("button", { name: "Book" }));
  fireEvent.click(within(a).getByRole("button", { name: "Book" }));
  expect(answers()).toEqual([{ id: "a", pickId: "p-a", action: "book" }]);
  expect((within(a).getByRole("button", { name: "Don't book" }) as HTMLButtonElement).disabled).toBe(true);
  expect((within(b).getByRole("button", { name: "Book" }) as HTMLButtonElement).disabled).toBe(false);

  fireEvent.click(within(b).getByRole("button", { name: "Book" }));
  expect(await within(b).findByText("The calendar said no.")).toBeTruthy();
  expect(within(a).queryByText("The calendar said no.")).toBeNull();
  expect((within(a).getByRole("button", { name: "Book" }) as HTMLButtonElement).disabled).toBe(true);

  list = [{ ...list[0]!, state: "booked" }, list[1]!];
  await act(async () => finish());
  expect(await screen.findByText("Booked: Meeting a")).toBeTruthy();
});

test("Reply on a clash opens a prepared message, then declines", async () => {
  list = [pick("a", "clash", { clash: "Gym", accountId: 2 })];
  sidecar.answer({ "offers.answer": () => null });
  const onReply = vi.fn();
  show(onReply);
  const card = await screen.findByRole("region", { name: /but you're busy/ });
  expect(within(card).getByText("You're busy: Gym")).toBeTruthy();
  expect(within(card).queryByRole("button", { name: "Close" })).toBeNull();
  fireEvent.click(within(card).getByRole("button", { name: "Reply" }));
  expect(onReply).toHaveBeenCalledWith(2, expect.objectContaining({ to: "a@x.test", subject: "Meeting a" }));
  expect(answers()).toEqual([{ id: "a", pickId: "p-a", action: "decline" }]);
  expect(within(card).getByRole("button", { name: "Book anyway" })).toBeTruthy();
});

test("a notice that needs a calendar offers the ready accounts, or only Don't book", async () => {
  list = [pick("a", "calendar")];
  let accounts = [{ accountId: 3, email: "me@outlook.test", state: "ready" }, { accountId: 2, email: "me@imap.test", state: "unsupported" }];
  sidecar.answer({ "calendar.accounts": () => ({ accounts }), "offers.answer": () => null });
  show();
  fireEvent.click(await screen.findByRole("button", { name: "me@outlook.test" }));
  expect(answers()).toEqual([{ id: "a", pickId: "p-a", action: "book", accountId: 3 }]);
  expect(screen.queryByRole("button", { name: "me@imap.test" })).toBeNull();
  cleanup();

  accounts = [];
  show();
  const card = await screen.findByRole("region", { name: /picked/ });
  await vi.waitFor(() => expect(sidecar.callsOf("calendar.accounts")).toBe(2));
  expect(within(card).getAllByRole("button").map((b) => b.textContent)).toEqual([expect.stringContaining("Meeting a"), "Don't book"]);
});

test("opening a notice shows its day and closes one that does not wait; focus asks for picks at most every 15 s", async () => {
  list = [pick("a", "booked")];
  sidecar.answer({ "offers.answer": () => null, "offers.check": () => null });
  const onOpen = vi.fn();
  show(vi.fn(), onOpen);
  fireEvent.click(await screen.findByTitle(/picked .*\. Show in the calendar$/));
  expect(onOpen).toHaveBeenCalledWith(start);
  expect(answers()).toEqual([{ id: "a", pickId: "p-a", action: "close" }]);

  window.dispatchEvent(new Event("focus"));
  window.dispatchEvent(new Event("focus"));
  expect(sidecar.callsOf("offers.check")).toBe(1);
});

test("one reading at a time: pushes during a reading give one more reading after it", async () => {
  list = [pick("a", "booked")];
  const pending: (() => void)[] = [];
  sidecar.answer({ "offers.notices": () => new Promise((r) => pending.push(() => r({ notices: list }))) });
  show();
  await vi.waitFor(() => expect(sidecar.callsOf("offers.notices")).toBe(1));
  sidecar.pushPicks();
  sidecar.pushPicks();
  expect(sidecar.callsOf("offers.notices")).toBe(1);
  await act(async () => pending.shift()!());
  await vi.waitFor(() => expect(sidecar.callsOf("offers.notices")).toBe(2));
  await act(async () => pending.shift()!());
  expect(await screen.findByText("Booked: Meeting a")).toBeTruthy();
  expect(sidecar.callsOf("offers.notices")).toBe(2);
});
