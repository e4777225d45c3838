import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";
import { installLayoutShims } from "./editorTestShims";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

installLayoutShims();
const { sidecar: realSidecar } = await import("../core/sidecar");
const sidecar = realSidecar as unknown as FakeSidecar;
const { Composer } = await import("./Composer");

const studio = "<p>Maya Lindqvist<br>Lindqvist Studio</p>";

const account = (signature: string | undefined) => [{ id: 2, email: "maya@example.com", provider: "imap", signature }];

beforeEach(() => {
  sidecar.methods = {};
  sidecar.calls.length = 0;
  sidecar.setConn("connected");
});

afterEach(() => {
  cleanup();
  expect(sidecar.unexpected).toEqual([]);
  sidecar.unexpected.length = 0;
});

const mount = (mode: "new" | "again" = "new", signature: string | undefined = undefined) =>
  render(<Composer mode={mode} accounts={account(signature)} addSignature={mode !== "again"} onSend={() => {}} onClose={() => {}} />);
const editorElement = () => screen.getByRole("textbox", { name: "Message" });
const chip = () => screen.queryByTitle("Show the signature (to change it for this message)");

test("a new message shows the account's signature as a chip; opening it puts it into the editor", async () => {
  mount("new", studio);
  // The first test of the file waits for the editor to load, which a busy machine makes slow.
  await waitFor(() => expect(chip()?.textContent).toBe("Maya Lindqvist"), { timeout: 10_000 });
  expect(editorElement().querySelector("[data-signature]")).toBeNull();
  fireEvent.click(chip()!);
  await waitFor(() => expect(chip()).toBeNull());
  const block = editorElement().querySelector("[data-signature]")!;
  expect(block.textContent).toBe("Maya LindqvistLindqvist Studio");
});

test("an image-only signature reads Signature; dropping it removes the chip and adds nothing", async () => {
  mount("new", '<p><img src="data:image/png;base64,AA==" alt=""></p>');
  await waitFor(() => expect(chip()?.textContent).toBe("Signature"));
  fireEvent.click(screen.getByRole("button", { name: "Send this message without the signature" }));
  expect(chip()).toBeNull();
  expect(editorElement().querySelector("[data-signature]")).toBeNull();
});

test("Send again and an account without a signature show no chip", async () => {
  const again = mount("again", studio);
  await waitFor(() => expect(editorElement()).toBeTruthy());
  expect(chip()).toBeNull();
  again.unmount();
  mount("new", undefined);
  await waitFor(() => expect(editorElement()).toBeTruthy());
  expect(chip()).toBeNull();
});

test("the formatting toolbar shows while the editor has the focus; Text style names the current block", async () => {
  mount();
  // Hidden from assistive technology until the editor has the focus.
  await waitFor(() => expect(screen.getByRole("toolbar", { hidden: true }).getAttribute("aria-hidden")).toBe("true"));
  expect(screen.queryByRole("toolbar")).toBeNull();
  act(() => editorElement().focus());
  const toolbar = () => screen.getByRole("toolbar", { name: "Formatting" });
  await waitFor(() => expect(toolbar().getAttribute("aria-hidden")).toBe("false"));
  const styleButton = within(toolbar()).getByTitle("Text style");
  expect(styleButton.textContent).toBe("Text");
  fireEvent.click(styleButton);
  const menu = screen.getByRole("menu", { name: "Text style" });
  const items = within(menu).getAllByRole("menuitemradio");
  expect(items).toHaveLength(11);
  expect(items[0]!.getAttribute("aria-checked")).toBe("true");
  fireEvent.click(within(menu).getByRole("menuitemradio", { name: /Quote/ }));
  expect(screen.queryByRole("menu")).toBeNull();
  fireEvent.click(styleButton);
  fireEvent.click(within(screen.getByRole("menu")).getByRole("menuitemradio", { name: /Bullet list/ }));
  await waitFor(() => expect(styleButton.textContent).toBe("Bullet list"));
  fireEvent.click(styleButton);
  fireEvent.keyDown(window, { key: "Escape" });
  expect(screen.queryByRole("menu")).toBeNull();
});
