import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";
import type { ImapSettings } from "./accountsApi";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const { sidecar: realSidecar } = await import("../core/sidecar");
const sidecar = realSidecar as unknown as FakeSidecar;
const { default: AddAccountDialog, AddAccountForm } = await import("./AddAccountDialog");

const guessed: ImapSettings = { known: false, imapHost: "imap.studio.example", imapPort: 993, smtpHost: "smtp.studio.example", smtpPort: 587 };
const known: ImapSettings = { known: true, note: "Use an app password.", imapHost: "imap.fastmail.com", imapPort: 993, smtpHost: "smtp.fastmail.com", smtpPort: 465 };

function host(overrides: Record<string, unknown> = {}) {
  const calls: string[] = [];
  const props = {
    onGmail: vi.fn(() => calls.push("gmail")),
    onApplePasswordPage: vi.fn(),
    onIcloud: vi.fn((_email: string, _password: string) => Promise.resolve()),
    suggestImap: vi.fn((email: string) => Promise.resolve(email.endsWith("fastmail.com") ? known : guessed)),
    onImap: vi.fn((_request: unknown) => Promise.resolve()),
    onMicrosoft: vi.fn((_onSignedIn: () => void) => Promise.resolve()),
    onClose: vi.fn(() => calls.push("close")),
    ...overrides,
  };
  render(<AddAccountDialog {...props} />);
  return { props, calls };
}

const address = () => screen.getByRole<HTMLInputElement>("textbox", { name: "Email address" });
async function submit(text: string) {
  fireEvent.change(address(), { target: { value: text } });
  fireEvent.click(screen.getByRole("button", { name: "Continue" }));
}
const password = () => screen.getByLabelText<HTMLInputElement>(/password/i, { selector: "input" });

beforeEach(() => {
  sidecar.reset();
  sidecar.setConn("connected");
  sidecar.answer({ "auth.status": () => ({ secretStore: "memory" }) });
});

afterEach(() => {
  cleanup();
  expect(sidecar.unexpected).toEqual([]);
});

test("a bad address and a Gmail address without Google sign-in are refused before anything is sent", async () => {
  const { props } = host();
  await submit("maya@gmail");
  expect(screen.getByRole("alert").textContent).toBe("Enter a full email address, e.g. you@example.com");
  cleanup();
  const onGmail = vi.fn();
  render(
    <AddAccountForm
      {...props}
      onGmail={onGmail}
      googleAvailable={false}
      onDone={() => {}}
    />,
  );
  expect(screen.queryByRole("button", { name: /Continue with Google/ })).toBeNull();
  await submit("maya@gmail.com");
  expect(screen.getByRole("alert").textContent).toBe(
    "Gmail sign-in is not set up in this build of Quillpost. iCloud and other mail work.",
  );
  expect(onGmail).not.toHaveBeenCalled();
  expect(props.suggestImap).not.toHaveBeenCalled();
});

test("the dialog hides Google when the sidecar says its sign-in is not set up", async () => {
  sidecar.answer({ "auth.status": () => ({ configured: false, secretStore: "keyring" }) });
  host();
  await waitFor(() => expect(screen.queryByRole("button", { name: /Continue with Google/ })).toBeNull());
  expect(screen.getByRole("button", { name: /Continue with Microsoft/ })).toBeTruthy();
});

test("a Google address closes the dialog first, then starts the sign-in", async () => {
  const { calls } = host();
  await submit(" maya@gmail.com ");
  expect(calls).toEqual(["close", "gmail"]);
});

test("iCloud: the password is sent trimmed, and the page does not claim a keyring that is not there", async () => {
  const { props } = host();
  await submit("maya@icloud.com");
  expect(await screen.findByRole("heading", { name: "Connect iCloud Mail" })).toBeTruthy();
  await waitFor(() => expect(document.activeElement).toBe(password()));
  expect(await screen.findByText(/Quillpost keeps it until it quits\./)).toBeTruthy();
  fireEvent.click(screen.getByRole("button", { name: /Create one at Apple/ }));
  expect(props.onApplePasswordPage).toHaveBeenCalledTimes(1);
  fireEvent.change(password(), { target: { value: "  abcd-efgh-ijkl-mnop " } });
  fireEvent.click(screen.getByRole("button", { name: "Connect" }));
  await waitFor(() => expect(props.onClose).toHaveBeenCalled());
  expect(props.onIcloud).toHaveBeenCalledWith("maya@icloud.com", "abcd-efgh-ijkl-mnop");
});

test("known servers go straight to the other-mail step; the password is sent as typed, an empty user not at all", async () => {
  const { props } = host();
  await submit("me@fastmail.com");
  expect(await screen.findByRole("heading", { name: "Connect fastmail.com" })).toBeTruthy();
  expect(screen.getByText("imap.fastmail.com · smtp.fastmail.com")).toBeTruthy();
  expect(screen.getByText("Use an app password.")).toBeTruthy();
  fireEvent.change(password(), { target: { value: " secret " } });
  fireEvent.click(screen.getByRole("button", { name: "Connect" }));
  await waitFor(() => expect(props.onImap).toHaveBeenCalledTimes(1));
  expect(props.onImap).toHaveBeenCalledWith({ ...known, email: "me@fastmail.com", password: " secret " });
});

test("guessed servers ask where the mail is; Other mail opens the editor with the warning without asking again", async () => {
  const { props } = host();
  await submit("maya@studio.example");
  expect(await screen.findByRole("heading", { name: "Where is maya@studio.example hosted?" })).toBeTruthy();
  fireEvent.click(screen.getByRole("button", { name: "Other mail" }));
  expect(await screen.findByText("These are a guess from your address. Check them against your provider's help pages.")).toBeTruthy();
  expect(props.suggestImap).toHaveBeenCalledTimes(1);

  const port = screen.getByRole<HTMLInputElement>("textbox", { name: "Incoming port" });
  for (const typed of ["", "9", "99", "99x", "993"]) fireEvent.change(port, { target: { value: typed } });
  fireEvent.change(screen.getByRole("textbox", { name: "Outgoing port" }), { target: { value: "" } });
  fireEvent.change(screen.getByRole("textbox", { name: "Username (if not the email address)" }), { target: { value: " maya " } });
  fireEvent.change(password(), { target: { value: "pw" } });
  fireEvent.click(screen.getByRole("button", { name: "Connect" }));
  await waitFor(() => expect(props.onImap).toHaveBeenCalledTimes(1));
  expect(props.onImap).toHaveBeenCalledWith({
    ...guessed,
    imapPort: 993,
    smtpPort: 0,
    email: "maya@studio.example",
    password: "pw",
    user: "maya",
  });
});

test("without any server settings Connect cannot be pressed, and Back still works", async () => {
  const { props } = host({ suggestImap: vi.fn(() => Promise.reject(new Error("offline"))) });
  await submit("maya@studio.example");
  fireEvent.click(await screen.findByRole("button", { name: "Other mail" }));
  expect(await screen.findByRole("heading", { name: "Connect studio.example" })).toBeTruthy();
  expect(props.suggestImap).toHaveBeenCalledTimes(2);
  expect(screen.queryByRole("textbox", { name: "Incoming server (IMAP)" })).toBeNull();
  fireEvent.change(password(), { target: { value: "pw" } });
  expect(screen.getByRole("button", { name: "Connect" })).toHaveProperty("disabled", true);
  fireEvent.click(screen.getByRole("button", { name: "Back" }));
  expect(await screen.findByRole("textbox", { name: "Email address" })).toBeTruthy();
});

test("Escape cannot close the dialog while a connect runs; a refused connect shows its text and can be left", async () => {
  let refuse: (e: Error) => void = () => {};
  const { props } = host({ onIcloud: vi.fn(() => new Promise((_, reject) => (refuse = reject))) });
  await submit("maya@icloud.com");
  fireEvent.change(await screen.findByPlaceholderText("xxxx-xxxx-xxxx-xxxx"), { target: { value: "wrong" } });
  fireEvent.click(screen.getByRole("button", { name: "Connect" }));
  expect(await screen.findByRole("button", { name: "Checking with Apple…" })).toHaveProperty("disabled", true);
  fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
  expect(props.onClose).not.toHaveBeenCalled();
  refuse(new Error("Apple didn't accept this password."));
  expect(await screen.findByText("Apple didn't accept this password.")).toBeTruthy();
  expect(screen.getByPlaceholderText<HTMLInputElement>("xxxx-xxxx-xxxx-xxxx").value).toBe("wrong");
  fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
  expect(props.onClose).toHaveBeenCalledTimes(1);
});

test("Microsoft: the browser step, then the mailbox check; after Back the dialog can close and a late success still closes it", async () => {
  let signedIn: () => void = () => {};
  let finish: () => void = () => {};
  const { props } = host({
    onMicrosoft: vi.fn((onSignedIn: () => void) => {
      signedIn = onSignedIn;
      return new Promise<void>((resolve) => (finish = resolve));
    }),
  });
  fireEvent.click(screen.getByRole("button", { name: /Continue with Microsoft/ }));
  expect(await screen.findByText(/Sign in with Microsoft in your browser/)).toBeTruthy();
  expect(screen.getByRole("img", { name: "Waiting for Microsoft" })).toBeTruthy();
  signedIn();
  expect(await screen.findByText(/Signed in\. Checking that your Outlook mailbox opens/)).toBeTruthy();
  fireEvent.click(screen.getByRole("button", { name: "Back" }));
  expect(await screen.findByRole("textbox", { name: "Email address" })).toBeTruthy();
  finish();
  await waitFor(() => expect(props.onClose).toHaveBeenCalledTimes(1));
});

test("a Microsoft address goes straight to the Microsoft connect; a failure offers Try again", async () => {
  let attempts = 0;
  host({ onMicrosoft: vi.fn(() => (++attempts === 1 ? Promise.reject(new Error("Microsoft sign-in was denied in the browser.")) : new Promise(() => {}))) });
  await submit("maya@hotmail.co.uk");
  expect(await screen.findByText("Microsoft sign-in was denied in the browser.")).toBeTruthy();
  fireEvent.click(screen.getByRole("button", { name: "Try again" }));
  await waitFor(() => expect(attempts).toBe(2));
  expect(screen.queryByRole("button", { name: "Try again" })).toBeNull();
});
