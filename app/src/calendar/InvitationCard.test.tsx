import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";
import { deferred } from "../reader/testMessages";
import type { CalendarEventsResult } from "./calendarSidecar";
import { inviteAnswerEvent, type InvitationInfo } from "./invitation";
import { calendarEvent, invitation } from "./testEvents";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const sidecar = (await import("../core/sidecar")).sidecar as unknown as FakeSidecar;
const { InvitationCard } = await import("./InvitationCard");

const ready: CalendarEventsResult["accounts"] = [{ accountId: 1, provider: "gmail", state: "ready" }];
let day: CalendarEventsResult = { events: [], accounts: ready };
const respond = vi.fn<(params: unknown) => unknown>(() => ({ ok: true }));

beforeEach(() => {
  day = { events: [], accounts: ready };
  respond.mockReset();
  respond.mockImplementation(() => ({ ok: true }));
  sidecar.setConn("connected");
  sidecar.answer({ "calendar.events": () => day, "invite.respond": (p) => respond(p) });
});

afterEach(() => {
  cleanup();
  expect(sidecar.unexpected).toEqual([]);
  sidecar.reset();
});

const flush = () => act(async () => {
  for (let i = 0; i < 6; i++) await Promise.resolve();
});

async function show(invite: InvitationInfo, props: { keyboard?: boolean; onAnswered?: () => void } = {}) {
  const view = render(
    <InvitationCard invite={invite} threadId="t1" messageId="m1" keyboard={props.keyboard ?? false} onAnswered={props.onAnswered} />,
  );
  await flush();
  return view;
}

const button = (name: string) => screen.getByRole("button", { name });
const pressShortcut = (answer: string) => act(() => void window.dispatchEvent(new CustomEvent(inviteAnswerEvent, { detail: answer })));
const clashLine = () => document.querySelector("[data-clash-line]")?.textContent ?? null;

describe("what the card shows", () => {
  test("an invitation organized by the user has no answers and no clash line, though its day is asked for", async () => {
    await show(invitation({ organizedByMe: true }));
    expect(screen.queryByRole("button", { name: "Accept" })).toBeNull();
    expect(clashLine()).toBeNull();
    expect(sidecar.callsOf("calendar.events")).toBe(1);
  });

  test("the day is asked from local midnight; an overnight invitation asks both days", async () => {
    const start = new Date(2099, 2, 10, 23, 0).toISOString();
    const end = new Date(2099, 2, 11, 1, 0).toISOString();
    await show(invitation({ start, end }));
    expect(sidecar.calls.find((c) => c.method === "calendar.events")?.params).toEqual({
      from: new Date(2099, 2, 10).toISOString(),
      days: 2,
    });
  });

  test("three clashes name the first two and count the rest; none without a ready account", async () => {
    const invite = invitation();
    const clash = (id: string, from: string, to: string) =>
      calendarEvent({ id, title: id, start: `2099-03-10T${from}:00+01:00`, end: `2099-03-10T${to}:00+01:00` });
    day.events = [clash("Design crit", "10:30", "11:15"), clash("Budget", "10:45", "11:30"), clash("Standup", "09:30", "10:15")];
    const view = await show(invite);
    expect(clashLine()).toMatch(/^Clashes with Design crit \(.+\) and Budget \(.+\) and 1 more\.$/);
    view.unmount();
    day = { events: day.events, accounts: [{ accountId: 2, provider: "imap", state: "unsupported" }] };
    await show(invite);
    expect(clashLine()).toBeNull();
  });

  test("the calendar's own copy gives the current answer before the invitation's", async () => {
    day.events = [calendarEvent({ uid: "inv@test", response: "accepted", start: "2099-03-10T10:00:00+01:00", end: "2099-03-10T11:00:00+01:00" })];
    await show(invitation({ myResponse: "needs-action" }));
    expect(button("Accept").getAttribute("aria-pressed")).toBe("true");
    expect(clashLine()).toBe("Nothing else in your calendar then.");
  });

  test("a past invitation has no answers and ignores the keys", async () => {
    await show(invitation({ start: "2020-01-01T10:00:00Z", end: "2020-01-01T11:00:00Z" }), { keyboard: true });
    expect(screen.queryByRole("button", { name: "Accept" })).toBeNull();
    pressShortcut("accepted");
    await flush();
    expect(respond).not.toHaveBeenCalled();
  });

  test("a reply is one line, and nothing when its answer has no verb", async () => {
    const reply = invitation({ method: "REPLY", organizedByMe: true, attendees: [{ name: "Bo", email: "bo@x.se", response: "tentative" }] });
    const view = await show(reply);
    expect(screen.getByText("Bo might attend: Planning")).toBeTruthy();
    expect(screen.queryByRole("region", { name: "Invitation" })).toBeNull();
    view.unmount();
    const { container } = await show({ ...reply, attendees: [{ name: "Bo", email: "bo@x.se", response: "needs-action" }] });
    expect(container.textContent).toBe("");
  });

  test("a cancellation is struck through, without answers", async () => {
    await show(invitation({ method: "CANCEL", title: "", location: "https://www.zoom.us/j/1", meetingUrl: "https://meet.google.com/x" }));
    expect(screen.getByText("Untitled event").className).toContain("line-through");
    expect(screen.getByText("Cancelled")).toBeTruthy();
    expect(screen.getByText("zoom.us · meet.google.com")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Accept" })).toBeNull();
    expect(sidecar.callsOf("calendar.events")).toBe(0);
  });
});

describe("answering", () => {
  test("a note of spaces is not sent; a success presses the answer, closes the note and tells the host", async () => {
    const onAnswered = vi.fn();
    await show(invitation(), { onAnswered });
    fireEvent.click(button("Add a note"));
    fireEvent.change(screen.getByRole("textbox", { name: "Note to the organizer" }), { target: { value: "   " } });
    fireEvent.click(button("Decline"));
    await flush();
    expect(respond).toHaveBeenLastCalledWith({ threadId: "t1", messageId: "m1", response: "declined" });
    expect(button("Decline").getAttribute("aria-pressed")).toBe("true");
    expect(screen.queryByRole("textbox", { name: "Note to the organizer" })).toBeNull();
    expect(onAnswered).toHaveBeenCalledOnce();
  });

  test("a failure shows its message, keeps the note and the answer, and the buttons work again", async () => {
    respond.mockImplementationOnce(() => {
      throw new Error("The calendar server is not answering.");
    });
    await show(invitation());
    fireEvent.click(button("Add a note"));
    fireEvent.change(screen.getByRole("textbox", { name: "Note to the organizer" }), { target: { value: "  Late, sorry  " } });
    fireEvent.click(button("Accept"));
    await flush();
    expect(respond).toHaveBeenLastCalledWith({ threadId: "t1", messageId: "m1", response: "accepted", note: "Late, sorry" });
    expect(screen.getByText("The calendar server is not answering.")).toBeTruthy();
    expect((screen.getByRole("textbox", { name: "Note to the organizer" }) as HTMLInputElement).value).toBe("  Late, sorry  ");
    expect(button("Accept").getAttribute("aria-pressed")).toBe("false");
    expect((button("Accept") as HTMLButtonElement).disabled).toBe(false);
  });

  test("the Maybe key twice sends one answer; the card answers keys only while it has the keyboard", async () => {
    const pending = deferred<unknown>();
    respond.mockImplementation(() => pending.promise);
    const view = await show(invitation(), { keyboard: true });
    expect(button("Maybe").title).toBe("Maybe (Shift+M)");
    pressShortcut("tentative");
    pressShortcut("tentative");
    await flush();
    expect(respond).toHaveBeenCalledOnce();
    expect((button("Accept") as HTMLButtonElement).disabled).toBe(true);
    pending.resolve({ ok: true });
    await flush();
    view.rerender(<InvitationCard invite={invitation()} threadId="t1" messageId="m1" keyboard={false} />);
    pressShortcut("declined");
    await flush();
    expect(respond).toHaveBeenCalledOnce();
    expect(button("Maybe").getAttribute("aria-pressed")).toBe("true");
    expect(button("Maybe").title).toBe("");
  });
});
