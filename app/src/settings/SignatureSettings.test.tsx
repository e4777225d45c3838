import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";
import { installLayoutShims } from "../composer/editorTestShims";
import type { Signature } from "./SignatureSettings";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const { sidecar: realSidecar } = await import("../core/sidecar");
const sidecar = realSidecar as unknown as FakeSidecar;
const { SignatureSettings } = await import("./SignatureSettings");

installLayoutShims();

const accounts = [
  { id: 1, email: "maya@example.org", name: "Maya", provider: "gmail" },
  { id: 2, email: "maya@work.example", provider: "imap" },
];

// A small stand-in for the engine's list: one signature per target.
function engine(start: Signature[] = []) {
  let list = [...start];
  let next = 10;
  sidecar.answer({
    "signatures.list": () => list,
    "signatures.add": (p) => (list = [...list, { id: next++, accountId: p!.accountId as number | null, html: "" }]),
    "signatures.update": (p) =>
      (list = list.map((s) => (s.id === p!.id ? { ...s, ...(p as Partial<Signature>) } : s))),
    "signatures.delete": (p) => (list = list.filter((s) => s.id !== p!.id)),
  });
}

const paramsOf = (method: string) => sidecar.calls.filter((c) => c.method === method).map((c) => c.params);

beforeEach(() => {
  sidecar.methods = {};
  sidecar.calls.length = 0;
  sidecar.unexpected.length = 0;
  sidecar.setConn("connected");
});
afterEach(() => {
  cleanup();
  expect(sidecar.unexpected).toEqual([]);
});

test("adding goes through all accounts, then each account, and then the button goes", async () => {
  engine();
  const changed = vi.fn();
  render(<SignatureSettings accounts={accounts} onAccountChanged={changed} />);
  for (let i = 0; i < 3; i++) {
    fireEvent.click(await screen.findByRole("button", { name: "Add new signature" }));
    await waitFor(() => expect(screen.getAllByRole("combobox", { name: "Use this signature for" })).toHaveLength(i + 1));
  }
  expect(paramsOf("signatures.add")).toEqual([{ accountId: null }, { accountId: 1 }, { accountId: 2 }]);
  expect(screen.queryByRole("button", { name: "Add new signature" })).toBeNull();
  expect(changed).toHaveBeenCalledTimes(3);
  // The editor is loaded on first use, which takes a while on a busy machine.
  expect(await screen.findByRole("textbox", { name: "Signature for Maya" }, { timeout: 15_000 })).toBeTruthy();
  // The one just added takes the focus.
  await waitFor(() =>
    expect(document.activeElement).toBe(screen.getByRole("textbox", { name: "Signature for maya@work.example" })),
    { timeout: 15_000 },
  );
});

test("a target another signature uses is disabled; its own stays open, and choosing moves it", async () => {
  engine([
    { id: 1, accountId: null, html: "" },
    { id: 2, accountId: 1, html: "" },
  ]);
  render(<SignatureSettings accounts={accounts} onAccountChanged={() => {}} />);
  const selects = await screen.findAllByRole("combobox", { name: "Use this signature for" });
  const options = (select: HTMLElement) =>
    within(select)
      .getAllByRole("option")
      .map((o) => [o.textContent, (o as HTMLOptionElement).disabled]);
  expect(options(selects[1]!)).toEqual([
    ["All accounts", true],
    ["Maya (maya@example.org)", false],
    ["maya@work.example", false],
  ]);
  fireEvent.change(selects[1]!, { target: { value: "2" } });
  expect(paramsOf("signatures.update")).toEqual([{ id: 2, accountId: 2 }]);
  fireEvent.change(selects[0]!, { target: { value: "2" } });
  // The fake answers as asked; what matters is the number sent, not text.
  expect(paramsOf("signatures.update")[1]).toEqual({ id: 1, accountId: 2 });
});

test("an empty signature is deleted at once; one with text asks first", async () => {
  engine([
    { id: 1, accountId: null, html: "" },
    { id: 2, accountId: 1, html: "<p>Maya</p>" },
  ]);
  render(<SignatureSettings accounts={accounts} onAccountChanged={() => {}} />);
  const deletes = await screen.findAllByRole("button", { name: "Delete signature" });
  fireEvent.click(deletes[0]!);
  expect(paramsOf("signatures.delete")).toEqual([{ id: 1 }]);
  await waitFor(() => expect(screen.getAllByRole("button", { name: "Delete signature" })).toHaveLength(1));

  fireEvent.click(screen.getByRole("button", { name: "Delete signature" }));
  expect(await screen.findByText("Delete this signature?")).toBeTruthy();
  expect(sidecar.callsOf("signatures.delete")).toBe(1);
  await act(async () => fireEvent.click(screen.getByRole("button", { name: "Delete" })));
  expect(paramsOf("signatures.delete")).toEqual([{ id: 1 }, { id: 2 }]);
  await waitFor(() => expect(screen.queryByRole("button", { name: "Delete signature" })).toBeNull());
});

test("a failed change shows why and keeps the list", async () => {
  engine([{ id: 1, accountId: null, html: "" }]);
  sidecar.answer({
    "signatures.add": () => {
      throw new Error("that account already has a signature");
    },
  });
  render(<SignatureSettings accounts={accounts} onAccountChanged={() => {}} />);
  fireEvent.click(await screen.findByRole("button", { name: "Add new signature" }));
  expect((await screen.findByRole("alert")).textContent).toBe("that account already has a signature");
  expect(screen.getAllByRole("combobox", { name: "Use this signature for" })).toHaveLength(1);
});
