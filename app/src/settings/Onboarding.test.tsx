import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const { sidecar: realSidecar } = await import("../core/sidecar");
const sidecar = realSidecar as unknown as FakeSidecar;
const { default: Onboarding, fetchedText } = await import("./Onboarding");

const off = { sort: false, ask: false, rules: false, translate: false };
let accounts: unknown[] = [];
let finishSync: (synced: number) => void = () => {};

beforeEach(() => {
  localStorage.clear();
  accounts = [];
  sidecar.methods = {};
  sidecar.calls.length = 0;
  sidecar.answer({
    "auth.status": () => ({ account: null, accounts }),
    "sync.run": () => new Promise((resolve) => (finishSync = (synced) => resolve({ synced }))),
    "ai.status": () => ({ configured: false, chosen: false, features: off, enabled: off, providers: [] }),
  });
  sidecar.setConn("connected");
});

afterEach(() => {
  cleanup();
  expect(sidecar.unexpected).toEqual([]);
  sidecar.unexpected.length = 0;
});

test.each([
  [0, "Everything is up to date. New mail arrives on its own from now on."],
  [1, "1 recent message came in. Load older mail, at the end of the list, brings in more."],
  [42, "42 recent messages came in. Load older mail, at the end of the list, brings in more."],
])("a first fetch of %i reads %s", (synced, text) => {
  expect(fetchedText(synced)).toBe(text);
});

async function toFetchStep() {
  render(<Onboarding googleAvailable onFinish={() => {}} />);
  fireEvent.click(screen.getByRole("button", { name: "Get started" }));
  expect(screen.getByRole("img", { name: "Step 1 of 6" })).toBeTruthy();
  // An account added by the form (an iCloud one here) shows in the poll.
  accounts = [{ id: 1, email: "ann@icloud.com", provider: "icloud" }];
  await waitFor(() => expect(screen.getByRole("heading", { name: "Fetching your mail" })).toBeTruthy());
}

test("an added account moves on through the poll; a fetch answer after leaving the step is dropped", async () => {
  await toFetchStep();
  expect(screen.getByText("Fetching…")).toBeTruthy();
  fireEvent.click(screen.getByRole("button", { name: "Continue" }));
  expect(screen.getByRole("heading", { name: "AI (optional)" })).toBeTruthy();
  await act(async () => finishSync(3));
  expect(screen.getByRole("heading", { name: "AI (optional)" })).toBeTruthy();
  expect(screen.queryByText(/recent messages came in/)).toBeNull();
  expect(sidecar.callsOf("sync.run")).toBe(1);
});

test("the fetch step reports a finished fetch, and the AI step's Continue waits for a configured provider", async () => {
  await toFetchStep();
  await act(async () => finishSync(1));
  expect(screen.getByRole("heading", { name: "Your mail is here" })).toBeTruthy();
  expect(screen.getByText(fetchedText(1))).toBeTruthy();
  fireEvent.click(screen.getByRole("button", { name: "Continue" }));
  await waitFor(() => expect(sidecar.callsOf("ai.status")).toBe(1));
  expect(screen.getByRole<HTMLButtonElement>("button", { name: "Continue" }).disabled).toBe(true);
  fireEvent.click(screen.getByRole("button", { name: "Skip" }));
  expect(screen.getByRole("heading", { name: "Make it yours" })).toBeTruthy();
  sidecar.answer({ "ai.status": () => ({ configured: true, chosen: true, features: off, enabled: off, providers: [] }) });
  fireEvent.click(screen.getByRole("button", { name: "Back" }));
  // A fresh AI card reads the status again; now Continue is allowed.
  await waitFor(() => expect(screen.getByRole<HTMLButtonElement>("button", { name: "Continue" }).disabled).toBe(false));
});

test("outside the desktop shell the notify step has no notifications row, and the keys step finishes", async () => {
  const onFinish = vi.fn();
  sidecar.answer({ "auth.status": () => ({ account: "a@b.c", accounts: [{ id: 1, email: "a@b.c" }] }) });
  render(<Onboarding googleAvailable={false} onFinish={onFinish} />);
  fireEvent.click(screen.getByRole("button", { name: "Get started" }));
  expect(screen.getByText("Type your address, or sign in with Microsoft.")).toBeTruthy();
  await waitFor(() => expect(screen.getByRole("heading", { name: "Fetching your mail" })).toBeTruthy());
  fireEvent.click(screen.getByRole("button", { name: "Continue" }));
  fireEvent.click(screen.getByRole("button", { name: "Skip" }));
  fireEvent.click(screen.getByRole("button", { name: "Continue" }));
  expect(screen.getByRole("heading", { name: "Stay in the loop" })).toBeTruthy();
  expect(screen.queryByText("Notifications")).toBeNull();
  expect(screen.getByText("Start at login")).toBeTruthy();
  fireEvent.click(screen.getByRole("button", { name: "Continue" }));
  expect(screen.getByRole("img", { name: "Step 6 of 6" })).toBeTruthy();
  expect(screen.getByText("Do anything: commands, views, settings")).toBeTruthy();
  fireEvent.click(screen.getByRole("button", { name: "Open Arrivals" }));
  expect(onFinish).toHaveBeenCalledTimes(1);
});
