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
const { signInWithGoogle, signInWithMicrosoft, withSignIn } = await import("./signIn");
const { SignInWaitDialog } = await import("./SignInWaitDialog");
const { addAccountCallbacks } = await import("./addAccountHost");

// A sidecar method that answers when the test says so.
function held() {
  let settle: { resolve: (v: unknown) => void; reject: (e: unknown) => void } = { resolve: () => {}, reject: () => {} };
  const method = () => new Promise((resolve, reject) => (settle = { resolve, reject }));
  return { method, resolve: (v: unknown = null) => settle.resolve(v), reject: (e: unknown) => settle.reject(e) };
}

const dialog = () => screen.queryByRole("dialog", { name: "Signing in to Google" });

beforeEach(() => {
  sidecar.reset();
  sidecar.setConn("connected");
});

afterEach(() => {
  cleanup();
  expect(sidecar.unexpected).toEqual([]);
});

test("a cancelled Google sign-in is silent and the wait dialog goes", async () => {
  const start = held();
  sidecar.answer({ "auth.start": start.method, "auth.googleCancel": () => start.reject(new Error("Google sign-in cancelled.")) });
  render(<SignInWaitDialog />);
  expect(dialog()).toBeNull();
  let result: boolean | undefined;
  act(() => void signInWithGoogle().then((r) => (result = r)));
  expect(await screen.findByRole("dialog", { name: "Signing in to Google" })).toBeTruthy();
  fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
  expect(dialog()).not.toBeNull();
  fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
  await waitFor(() => expect(result).toBe(false));
  expect(dialog()).toBeNull();
  expect(sidecar.callsOf("auth.googleCancel")).toBe(1);
});

test.each(["Google sign-in cancelled", "google sign-in cancelled.", "Google sign-in cancelled. Try again", "sidecar disconnected"])(
  "any other text (%j) reaches the caller after the dialog went",
  async (text) => {
    sidecar.answer({ "auth.start": () => Promise.reject(new Error(text)) });
    render(<SignInWaitDialog />);
    await expect(signInWithGoogle()).rejects.toThrow(text);
    expect(dialog()).toBeNull();
    await expect(withSignIn(() => Promise.reject(new Error(text)))).rejects.toThrow(text);
  },
);

test("withSignIn gives the step's result, or null when the sign-in was cancelled", async () => {
  expect(await withSignIn(async () => 7)).toBe(7);
  expect(await withSignIn(() => Promise.reject(new Error("Google sign-in cancelled.")))).toBeNull();
});

test("two sign-ins at once: the dialog stays until the second ends", async () => {
  const first = held();
  const second = held();
  let calls = 0;
  sidecar.answer({ "auth.start": () => (++calls === 1 ? first.method() : second.method()) });
  render(<SignInWaitDialog />);
  const a = signInWithGoogle();
  const b = signInWithGoogle();
  expect(await screen.findByRole("dialog", { name: "Signing in to Google" })).toBeTruthy();
  await waitFor(() => expect(calls).toBe(2));
  await act(async () => {
    first.resolve();
    await a;
  });
  expect(dialog()).not.toBeNull();
  await act(async () => {
    second.resolve();
    await b;
  });
  expect(dialog()).toBeNull();
});

test("adding a Gmail account: a dropped connection shows its text; success reads the accounts again", async () => {
  const screenHooks = { showError: vi.fn(), accountsAdded: vi.fn(), setAddingAccount: vi.fn() };
  const callbacks = addAccountCallbacks(screenHooks);
  sidecar.answer({ "auth.start": () => Promise.reject(new Error("sidecar disconnected")) });
  callbacks.onGmail();
  await waitFor(() => expect(screenHooks.showError).toHaveBeenLastCalledWith("sidecar disconnected"));
  expect(screenHooks.setAddingAccount.mock.calls).toEqual([[true], [false]]);
  expect(screenHooks.accountsAdded).not.toHaveBeenCalled();
  sidecar.answer({ "auth.start": () => null });
  callbacks.onGmail();
  await waitFor(() => expect(screenHooks.accountsAdded).toHaveBeenCalledTimes(1));
  expect(screenHooks.showError).toHaveBeenLastCalledWith(null);
});

test("Microsoft: the browser step, then the callback, then the ticket back; a failed first step stops there", async () => {
  const order: string[] = [];
  sidecar.answer({
    "auth.microsoft": () => (order.push("microsoft"), { ticket: "t-1" }),
    "auth.microsoftFinish": (p) => void order.push(`finish ${String(p?.ticket)}`),
  });
  await signInWithMicrosoft(() => order.push("callback"));
  expect(order).toEqual(["microsoft", "callback", "finish t-1"]);
  sidecar.answer({ "auth.microsoft": () => Promise.reject(new Error("Microsoft sign-in was denied in the browser.")) });
  const callback = vi.fn();
  await expect(signInWithMicrosoft(callback)).rejects.toThrow("Microsoft sign-in was denied in the browser.");
  expect(callback).not.toHaveBeenCalled();
  expect(sidecar.callsOf("auth.microsoftFinish")).toBe(1);
});

test("the link panel: the link on request, Copy that stays Copied, and a fresh panel for the next sign-in", async () => {
  const writeText = vi.fn(() => Promise.resolve());
  Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
  const start = held();
  let linkAsked = 0;
  sidecar.answer({
    "auth.start": start.method,
    "auth.googleLink": () => (++linkAsked === 1 ? Promise.reject(new Error("no Google sign-in is waiting")) : { url: "http://127.0.0.1:5/consent?state=ab" }),
  });
  render(<SignInWaitDialog />);
  const running = signInWithGoogle();
  fireEvent.click(await screen.findByRole("button", { name: "Browser didn't open?" }));
  await waitFor(() => expect(linkAsked).toBe(1));
  fireEvent.click(screen.getByRole("button", { name: "Browser didn't open?" }));
  const field = await screen.findByRole<HTMLInputElement>("textbox", { name: "Google sign-in link" });
  expect(field.value).toBe("http://127.0.0.1:5/consent?state=ab");
  expect(field.readOnly).toBe(true);
  fireEvent.click(screen.getByRole("button", { name: "Copy" }));
  expect(await screen.findByRole("button", { name: "Copied" })).toBeTruthy();
  expect(writeText).toHaveBeenCalledWith("http://127.0.0.1:5/consent?state=ab");
  await act(async () => {
    start.resolve();
    await running;
  });
  void signInWithGoogle();
  expect(await screen.findByRole("button", { name: "Browser didn't open?" })).toBeTruthy();
  expect(screen.queryByRole("button", { name: "Copied" })).toBeNull();
  await act(async () => start.resolve());
});
