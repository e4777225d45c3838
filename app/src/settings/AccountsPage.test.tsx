import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import type { PromptConfig } from "../core/PromptDialog";
import type { AccountInfo } from "../core/sidecar";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const { sidecar: realSidecar } = await import("../core/sidecar");
const sidecar = realSidecar as unknown as FakeSidecar;
const { AccountsPage } = await import("./AccountsPage");

let clouds: { id: number; cloud: string; email: string }[] = [];

beforeEach(() => {
  clouds = [];
  sidecar.methods = {};
  sidecar.calls.length = 0;
  sidecar.answer({ "files.clouds": () => ({ storage: clouds }) });
  sidecar.setConn("connected");
});

afterEach(() => {
  cleanup();
  expect(sidecar.unexpected).toEqual([]);
  sidecar.unexpected.length = 0;
});

const gmail: AccountInfo = { id: 1, email: "ann@gmail.com", provider: "gmail", canModify: true, canSend: false };
const imap: AccountInfo = { id: 2, email: "ann@example.org", provider: "imap", canModify: false, canSend: true };
const icloud: AccountInfo = { id: 3, email: "ann@icloud.com", name: "Home", provider: "icloud" };

function renderPage(accounts: AccountInfo[], extra: { addingAccount?: boolean } = {}) {
  const handlers = {
    onAddAccount: vi.fn(),
    onReconnect: vi.fn(),
    onAccountRemoved: vi.fn(),
    onAccountChanged: vi.fn(),
    prompts: [] as PromptConfig[],
  };
  const view = render(
    <AccountsPage
      accounts={accounts}
      addingAccount={extra.addingAccount ?? false}
      onAddAccount={handlers.onAddAccount}
      onReconnect={handlers.onReconnect}
      onAccountRemoved={handlers.onAccountRemoved}
      onAccountChanged={handlers.onAccountChanged}
      onPrompt={(c) => handlers.prompts.push(c)}
    />,
  );
  return { ...handlers, view };
}

const rowOf = (email: string) =>
  screen.getByRole("textbox", { name: `Name for ${email}` }).closest<HTMLElement>("[data-settings-row]")!;

test.each([
  [gmail, "ann@gmail.com · Gmail. Read only: reconnect to archive, move and send.", true, "Read only"],
  [imap, "ann@example.org · Other mail (IMAP). Read only: reconnect to archive, move and send.", false, "Read only"],
  [icloud, "ann@icloud.com · iCloud. Reads, archives, moves and sends.", false, "Connected"],
  [{ id: 4, email: "x@y.z" }, "x@y.z · Mail. Reads, archives, moves and sends.", false, "Connected"],
])("account row of %o", async (account, help, reconnect, status) => {
  const { onReconnect } = renderPage([account]);
  const row = rowOf(account.email);
  expect(within(row).getByText(help)).toBeTruthy();
  expect(within(row).getByText(status)).toBeTruthy();
  const button = within(row).queryByRole("button", { name: "Reconnect" });
  expect(Boolean(button)).toBe(reconnect);
  if (button) fireEvent.click(button);
  expect(onReconnect).toHaveBeenCalledTimes(reconnect ? 1 : 0);
  await waitFor(() => expect(sidecar.calls.some((c) => c.method === "files.clouds")).toBe(true));
});

test.each([
  [icloud, "iCloud"],
  [imap, "your mail provider"],
  [gmail, "Gmail"],
])("removing %o asks first, naming where the mail stays", async (account, keeper) => {
  let removed: unknown;
  sidecar.answer({ "auth.remove": (p) => (removed = p) });
  const { prompts, onAccountRemoved } = renderPage([account]);
  fireEvent.click(screen.getByRole("button", { name: `Remove ${account.email}` }));
  expect(prompts[0].title).toBe(`Remove ${account.email}?`);
  expect(prompts[0].description).toContain(`Your mail stays with ${keeper}; adding the account again fetches it.`);
  expect(prompts[0].danger).toBe(true);
  expect(removed).toBeUndefined();
  await act(async () => prompts[0].onConfirm("", ""));
  expect(removed).toEqual({ accountId: account.id });
  expect(onAccountRemoved).toHaveBeenCalled();
});

test("a failed removal shows the engine's message, cleared by the next removal asked for", async () => {
  sidecar.answer({
    "auth.remove": () => {
      throw new Error("The keyring refused.");
    },
  });
  const { prompts, onAccountRemoved } = renderPage([gmail]);
  fireEvent.click(screen.getByRole("button", { name: `Remove ${gmail.email}` }));
  await act(async () => prompts[0].onConfirm("", ""));
  expect((await screen.findByRole("alert")).textContent).toBe("The keyring refused.");
  expect(onAccountRemoved).not.toHaveBeenCalled();
  fireEvent.click(screen.getByRole("button", { name: `Remove ${gmail.email}` }));
  expect(screen.queryByRole("alert")).toBeNull();
});

test("renaming folds the name, sends nothing for the same name, and sends an empty name when cleared", async () => {
  const renames: unknown[] = [];
  sidecar.answer({ "accounts.rename": (p) => void renames.push(p) });
  const { onAccountChanged } = renderPage([icloud, gmail]);
  const field = screen.getByRole<HTMLInputElement>("textbox", { name: "Name for ann@icloud.com" });

  fireEvent.focus(field);
  fireEvent.change(field, { target: { value: "  Home  " } });
  fireEvent.keyDown(field, { key: "Enter" });
  fireEvent.blur(field);
  expect(renames).toEqual([]);
  expect(field.value).toBe("Home");

  fireEvent.change(field, { target: { value: "  My   home  mail " } });
  fireEvent.blur(field);
  await waitFor(() => expect(renames).toEqual([{ accountId: 3, name: "My home mail" }]));
  expect(onAccountChanged).toHaveBeenCalledTimes(1);

  fireEvent.change(field, { target: { value: "" } });
  fireEvent.blur(field);
  await waitFor(() => expect(renames.at(-1)).toEqual({ accountId: 3, name: "" }));
  // The only iCloud account falls back to its provider's label.
  expect(field.placeholder).toBe("iCloud");
  expect(field.maxLength).toBe(40);
});

test("Escape restores the name and does not reach the page", () => {
  const pageKeys = vi.fn();
  window.addEventListener("keydown", pageKeys);
  renderPage([icloud]);
  const field = screen.getByRole<HTMLInputElement>("textbox", { name: "Name for ann@icloud.com" });
  fireEvent.change(field, { target: { value: "Something else" } });
  fireEvent.keyDown(field, { key: "Escape" });
  window.removeEventListener("keydown", pageKeys);
  expect(field.value).toBe("Home");
  expect(pageKeys).not.toHaveBeenCalled();
});

test("the add account button waits while a Google sign-in runs", () => {
  const first = renderPage([], { addingAccount: true });
  const waiting = screen.getByRole<HTMLButtonElement>("button", { name: "Waiting for Google…" });
  expect(waiting.disabled).toBe(true);
  first.view.unmount();
  const second = renderPage([]);
  fireEvent.click(screen.getByRole("button", { name: "Add account" }));
  expect(second.onAddAccount).toHaveBeenCalled();
  expect(screen.getByRole("heading", { name: "Storage for large files" }).id).toBe("settings-storage");
});

test("drives: listed per account, connecting disables both buttons, a failed disconnect keeps the row", async () => {
  clouds = [
    { id: 1, cloud: "onedrive", email: "a@outlook.com" },
    { id: 2, cloud: "onedrive", email: "b@outlook.com" },
  ];
  let finishConnect: () => void = () => {};
  sidecar.answer({
    "files.connectStorage": () =>
      new Promise<void>((resolve) => {
        finishConnect = () => {
          clouds = [...clouds, { id: 3, cloud: "drive", email: "c@gmail.com" }];
          resolve();
        };
      }),
    "files.disconnectStorage": () => {
      throw new Error("OneDrive did not answer.");
    },
  });
  renderPage([]);
  expect(await screen.findByRole("button", { name: "Disconnect OneDrive (a@outlook.com)" })).toBeTruthy();
  expect(screen.getByText("b@outlook.com · Files too big to attach go here, and the message gets a link.")).toBeTruthy();

  fireEvent.click(screen.getByRole("button", { name: "Google Drive" }));
  const waiting = screen.getByRole<HTMLButtonElement>("button", { name: "Waiting for Google…" });
  expect(waiting.disabled).toBe(true);
  expect(screen.getByRole<HTMLButtonElement>("button", { name: "OneDrive" }).disabled).toBe(true);
  await act(async () => {});
  await act(async () => finishConnect());
  expect(await screen.findByText("c@gmail.com · Files too big to attach go here, and the message gets a link.")).toBeTruthy();
  expect(screen.getByRole<HTMLButtonElement>("button", { name: "Google Drive" }).disabled).toBe(false);

  fireEvent.click(screen.getByRole("button", { name: "Disconnect OneDrive (a@outlook.com)" }));
  expect((await screen.findByRole("alert")).textContent).toBe("OneDrive did not answer.");
  expect(screen.getByRole("button", { name: "Disconnect OneDrive (a@outlook.com)" })).toBeTruthy();
});

test("with no drive the storage card holds only the connect row", async () => {
  renderPage([]);
  await waitFor(() => expect(sidecar.calls.some((c) => c.method === "files.clouds")).toBe(true));
  expect(screen.queryByRole("button", { name: /^Disconnect/ })).toBeNull();
  expect(screen.getByText("Connect storage")).toBeTruthy();
});
