import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";
import { installFakeShell, type FakeShell } from "../core/shell/fakeShell";
import { seenVersionStore } from "../core/preferences";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

// The gate is tested on its own (the mailbox screen has its own tests): a
// stand-in screen that shows what the gate handed it and the accounts.
vi.mock("../mailbox/MailboxScreen", async () => {
  const { useEffect, useState } = await import("react");
  const { authStatus } = await import("../core/sidecar");
  return {
    MailboxScreen: ({ canSend }: { canModify: boolean; canSend: boolean }) => {
      const [accounts, setAccounts] = useState<number | null>(null);
      useEffect(() => {
        authStatus().then((s) => setAccounts(s.accounts?.length ?? 0), () => {});
      }, []);
      return (
        <main aria-label="Mailbox">
          {accounts !== null && <p>{accounts === 1 ? "1 account" : `${accounts} accounts`}</p>}
          {!canSend && <p>Sending is off</p>}
        </main>
      );
    },
  };
});

const { sidecar: realSidecar } = await import("../core/sidecar");
const sidecar = realSidecar as unknown as FakeSidecar;
const { ConnectionGate, authRetryMs } = await import("./ConnectionGate");

const withAccount = { account: "ann@example.com", configured: false, canModify: true, canSend: false, accounts: [{ id: 1, email: "ann@example.com" }] };
const noAccount = { account: null, configured: true, canModify: false, canSend: false, accounts: [] };

let shell: FakeShell | undefined;
let onReady: ReturnType<typeof vi.fn<() => void>>;

beforeEach(() => {
  sidecar.reset();
  onReady = vi.fn();
  localStorage.clear();
  seenVersionStore.reload();
});

afterEach(() => {
  cleanup();
  shell?.remove();
  shell = undefined;
  vi.useRealTimers();
  expect(sidecar.unexpected).toEqual([]);
});

const status = () => screen.getByRole("status").textContent;
const connect = () => act(() => sidecar.setConn("connected"));

test("while the sidecar is away: the start card with the warning dot, and the connection started", () => {
  render(<ConnectionGate onReady={onReady} />);
  expect(sidecar.started).toBe(true);
  expect(status()).toBe("Starting Quillpost…");
  act(() => sidecar.setConn("waiting-sidecar"));
  expect(status()).toBe("Starting Quillpost…");
  expect(onReady).not.toHaveBeenCalled();
});

test("with an account: checking, then the mailbox screen with what the sidecar allows", async () => {
  let answer!: (value: unknown) => void;
  sidecar.answer({ "auth.status": () => new Promise((r) => (answer = r)) });
  render(<ConnectionGate onReady={onReady} />);
  connect();
  expect(status()).toBe("Checking your accounts…");
  await vi.waitFor(() => expect(answer).toBeDefined());
  answer(withAccount);
  sidecar.answer({ "auth.status": () => withAccount });
  const mailbox = await screen.findByRole("main", { name: "Mailbox" });
  expect(mailbox.textContent).toContain("Sending is off");
  expect(await screen.findByText("1 account")).toBeTruthy();
  expect(onReady).toHaveBeenCalled();
});

test("the mailbox screen and the ready report wait for the date patterns, not the start card", async () => {
  let datesTaken!: () => void;
  const datesLoaded = new Promise<void>((r) => (datesTaken = r));
  sidecar.answer({ "auth.status": () => withAccount });
  render(<ConnectionGate onReady={onReady} datesLoaded={datesLoaded} />);
  expect(status()).toBe("Starting Quillpost…");
  connect();
  await vi.waitFor(() => expect(sidecar.callsOf("auth.status")).toBe(1));
  await act(async () => {});
  expect(screen.queryByRole("main")).toBeNull();
  expect(onReady).not.toHaveBeenCalled();
  datesTaken();
  expect(await screen.findByRole("main", { name: "Mailbox" })).toBeTruthy();
  expect(onReady).toHaveBeenCalled();
});

test("a drop takes the mailbox screen down; the next welcome brings a new one at once", async () => {
  sidecar.answer({ "auth.status": () => withAccount });
  render(<ConnectionGate onReady={onReady} />);
  connect();
  await screen.findByRole("main", { name: "Mailbox" });
  act(() => sidecar.setConn("waiting-sidecar"));
  expect(screen.queryByRole("main")).toBeNull();
  expect(status()).toBe("Starting Quillpost…");
  act(() => sidecar.setConn("connecting"));
  const asked = sidecar.callsOf("auth.status");
  connect();
  // The status held from before the drop shows the mailbox before the new answer.
  expect(screen.getByRole("main", { name: "Mailbox" })).toBeTruthy();
  expect(sidecar.callsOf("auth.status")).toBeGreaterThan(asked);
});

test("a failed account check shows its error and is tried again while connected", async () => {
  vi.useFakeTimers({ shouldAdvanceTime: true });
  let fail = true;
  sidecar.answer({
    "auth.status": () => {
      if (fail) throw new Error("store is locked");
      return withAccount;
    },
  });
  render(<ConnectionGate onReady={onReady} />);
  connect();
  expect((await screen.findByRole("alert")).textContent).toBe("store is locked");
  expect(status()).toBe("Checking your accounts…");
  expect(onReady).not.toHaveBeenCalled();
  fail = false;
  await act(() => vi.advanceTimersByTimeAsync(authRetryMs));
  expect(await screen.findByRole("main", { name: "Mailbox" })).toBeTruthy();
  expect(screen.queryByRole("alert")).toBeNull();
});

// From the account step to the last one: the fetch, AI, look and notify steps each moved past.
async function throughToKeys() {
  sidecar.answer({
    "sync.run": () => ({ synced: 0 }),
    "ai.status": () => ({ configured: false, chosen: false, features: {}, enabled: {}, providers: [] }),
  });
  await screen.findByRole("heading", { name: /Fetching your mail|Your mail is here/ }, { timeout: 10_000 });
  fireEvent.click(screen.getByRole("button", { name: "Continue" }));
  fireEvent.click(await screen.findByRole("button", { name: "Skip" }));
  fireEvent.click(await screen.findByRole("button", { name: "Continue" }));
  await screen.findByRole("heading", { name: "Stay in the loop" });
  fireEvent.click(await screen.findByRole("button", { name: "Continue" }));
}

test("without an account: onboarding, one update check inside the shell, and the seen version on finishing", async () => {
  shell = installFakeShell({
    update_check: () => ({ state: "idle" }),
    update_status: () => ({ state: "idle" }),
    "plugin:app|version": () => "0.5.0",
  });
  let current: object = noAccount;
  sidecar.answer({ "auth.status": () => current });
  render(<ConnectionGate onReady={onReady} />);
  connect();
  // Onboarding is loaded lazily: the first test to show it waits for the import.
  await screen.findByRole("heading", { name: "Welcome to Quillpost" }, { timeout: 10_000 });
  // The check goes out once the shell's command module has loaded, which may come after the heading.
  const invoke = shell.invoke;
  const checks = () => invoke.mock.calls.filter(([cmd]) => cmd === "update_check");
  await waitFor(() => expect(checks()).toHaveLength(1));
  expect(onReady).toHaveBeenCalled();

  fireEvent.click(screen.getByRole("button", { name: "Get started" }));
  // Onboarding stays until it finishes, even once an account exists.
  current = withAccount;
  act(() => sidecar.setConn("connected"));
  await throughToKeys();
  const finish = await screen.findByRole("button", { name: "Open Arrivals" }, { timeout: 10_000 });
  const asked = sidecar.callsOf("auth.status");
  fireEvent.click(finish);
  expect(sidecar.callsOf("auth.status")).toBe(asked + 1);
  expect(await screen.findByRole("main", { name: "Mailbox" }, { timeout: 10_000 })).toBeTruthy();
  // The shell's app module loads on first use, which takes its time on a busy machine.
  await vi.waitFor(() => expect(localStorage.getItem("quillpost.seenVersion")).toBe("0.5.0"), { timeout: 10_000 });
});

test("finishing onboarding while no account exists brings it back", async () => {
  // The poll sees an account, the check after finishing no longer does.
  const answers = [noAccount, withAccount, noAccount];
  sidecar.answer({ "auth.status": () => answers.shift() ?? noAccount });
  render(<ConnectionGate onReady={onReady} />);
  connect();
  fireEvent.click(await screen.findByRole("button", { name: "Get started" }, { timeout: 10_000 }));
  // Outside the shell: no update check, and Google offered as `configured` says.
  expect(screen.getByText("Type your address, or sign in with Google or Microsoft.")).toBeTruthy();
  await throughToKeys();
  fireEvent.click(await screen.findByRole("button", { name: "Open Arrivals" }, { timeout: 10_000 }));
  expect(await screen.findByRole("heading", { name: "Welcome to Quillpost" }, { timeout: 10_000 })).toBeTruthy();
  expect(screen.queryByRole("main")).toBeNull();
});

test("a store the engine found damaged is announced above onboarding and above the mailbox", async () => {
  const notice = /Your mail store was damaged, so Quillpost set it aside as “mail\.damaged-20250310-120000\.db”/;
  sidecar.welcomeFields = { damagedStore: "mail.damaged-20250310-120000.db" };
  let current: object = noAccount;
  sidecar.answer({ "auth.status": () => current });
  const { unmount } = render(<ConnectionGate onReady={onReady} />);
  connect();
  await screen.findByRole("heading", { name: "Welcome to Quillpost" }, { timeout: 10_000 });
  expect((await screen.findByRole("alert")).textContent).toMatch(notice);
  unmount();

  current = withAccount;
  render(<ConnectionGate onReady={onReady} />);
  await screen.findByRole("main", { name: "Mailbox" });
  expect((await screen.findByRole("alert")).textContent).toMatch(notice);
});
