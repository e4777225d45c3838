import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import type { FakeSidecar } from "../../core/sidecar/fakeSidecar";
import { rowPrefsStore } from "../../core/preferences";
import { installLayoutShims } from "../../composer/editorTestShims";

vi.mock("../../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../../core/sidecar/client")>();
  const { FakeSidecar } = await import("../../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

installLayoutShims();
const { sidecar: realSidecar } = await import("../../core/sidecar");
const sidecar = realSidecar as unknown as FakeSidecar;
const { MailboxScreen } = await import("../MailboxScreen");
const { answerMount, testNow, thread } = await import("../testFixtures");
const { keptCompose } = await import("./composerHost");
// The composer is a big module: loaded before any screen, so that no wait runs out while it loads.
await import("../../composer/Composer");

beforeEach(() => {
  Object.defineProperty(HTMLElement.prototype, "clientHeight", { configurable: true, get: () => 800 });
  Object.defineProperty(HTMLElement.prototype, "clientWidth", { configurable: true, get: () => 1000 });
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(testNow);
  sidecar.reset();
  sidecar.setConn("connected");
  localStorage.clear();
  rowPrefsStore.reload();
  keptCompose.set({ comebacks: [], saves: [] });
});

afterEach(() => {
  cleanup();
  Reflect.deleteProperty(HTMLElement.prototype, "clientHeight");
  Reflect.deleteProperty(HTMLElement.prototype, "clientWidth");
  vi.useRealTimers();
  expect(sidecar.unexpected).toEqual([]);
});

const inbox = [thread("t1", { unread: 1, subject: "Lunch today", from_name: "Bo" }, 1), thread("t2", { unread: 1 }, 2)];

async function show(more: Parameters<typeof answerMount>[2] = {}) {
  answerMount(sidecar, inbox, { "thread.markRead": () => null, "thread.get": () => [], "thread.cached": () => [], ...more });
  render(<MailboxScreen canModify canSend />);
  await screen.findByRole("listbox", { name: "Arrivals" });
  await vi.waitFor(() => expect(rows()).toHaveLength(2), { timeout: 10_000 });
}

const rows = () => within(within(screen.getByRole("region", { name: "Threads" })).getByRole("listbox")).queryAllByRole("option");

test("compose opens a new message; minimised it waits on the bar; Escape closes it", async () => {
  await show();
  fireEvent.click(screen.getAllByRole("button", { name: /^Compose/ })[0]!);
  const form = await screen.findByRole("form", { name: "New message" }, { timeout: 30_000 });
  fireEvent.click(within(form).getByRole("button", { name: "Minimize" }));
  const bar = screen.getByRole("group", { name: "Minimised message" });
  expect(bar.textContent).toBe("New message");
  fireEvent.click(within(bar).getByRole("button", { name: "Open" }));
  expect(screen.queryByRole("group", { name: "Minimised message" })).toBeNull();
  act(() => void fireEvent.keyDown(window, { key: "Escape" }));
  expect(screen.queryByRole("form", { name: "New message" })).toBeNull();
  expect(screen.queryByText("Saved to Drafts")).toBeNull();
});

test("the reply key answers the selected thread; the reply is sent after a countdown whose Undo brings it back", async () => {
  await show({
    "compose.draft": () => ({ messageId: "t1-m", accountId: 1, to: "bo@example.com", subject: "Re: Lunch today", quotedHtml: "<p>Q</p>", quotedText: "> Q" }),
  });
  const key = () => fireEvent.keyDown(window, { key: "r", ctrlKey: true });
  expect(key()).toBe(true);
  expect(sidecar.callsOf("compose.draft")).toBe(0);
  fireEvent.click(within(rows()[0]!).getByText("Lunch today"));
  act(() => void key());
  const form = await screen.findByRole("form", { name: "Reply" }, { timeout: 30_000 });
  expect(sidecar.calls.find((c) => c.method === "compose.draft")?.params).toEqual({ threadId: "t1", mode: "reply", withImages: false });
  expect(within(form).getByTitle("bo@example.com")).toBeTruthy();
  expect((within(form).getByLabelText("Subject") as HTMLInputElement).value).toBe("Re: Lunch today");
  const send = within(form).getByRole("button", { name: "Send" }) as HTMLButtonElement;
  await vi.waitFor(() => expect(send.disabled).toBe(false));
  fireEvent.click(send);
  expect(screen.queryByRole("form", { name: "Reply" })).toBeNull();
  const countdown = screen.getByText("Sending reply in 12s");
  fireEvent.click(within(countdown.parentElement!).getByRole("button", { name: "Undo" }));
  const back = await screen.findByRole("form", { name: "Reply" });
  expect(within(back).getByTitle("bo@example.com")).toBeTruthy();
  expect(screen.queryByText(/Sending reply/)).toBeNull();
  expect(sidecar.callsOf("thread.reply")).toBe(0);
});
