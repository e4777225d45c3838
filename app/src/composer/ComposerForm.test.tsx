import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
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
type ComposerProps = import("./Composer").ComposerProps;
type OutgoingMail = import("./Composer").OutgoingMail;
type ComposerSnapshot = import("./Composer").ComposerSnapshot;

const mib = 1024 * 1024;
const maya = { id: 1, email: "maya@example.com", name: "Maya", provider: "gmail", signature: "<p>Maya</p>" };
const studio = { id: 2, email: "studio@example.com", name: "", provider: "icloud" };

beforeEach(() => {
  sidecar.methods = {};
  sidecar.calls.length = 0;
  sidecar.unexpected.length = 0;
  sidecar.setConn("connected");
});

afterEach(() => {
  cleanup();
  expect(sidecar.unexpected).toEqual([]);
  sidecar.unexpected.length = 0;
});

function mount(props: Partial<ComposerProps> = {}) {
  const sent: OutgoingMail[] = [];
  const snapshotRef: { current: ComposerSnapshot | null } = { current: null };
  const view = render(
    <Composer mode="new" accounts={[maya]} onSend={(m) => sent.push(m)} onClose={() => {}} snapshotRef={snapshotRef} {...props} />,
  );
  return { sent, snapshotRef, view };
}

const editor = () => screen.getByRole("textbox", { name: "Message" });
const sendButton = () => screen.getByRole("button", { name: "Send" }) as HTMLButtonElement;
const editorReady = () => waitFor(() => expect(editor().getAttribute("contenteditable")).toBe("true"));

describe("when a message may be sent", () => {
  const big = { attachmentId: "f1", filename: "scan.pdf", mimeType: "application/pdf", size: 26 * mib };
  test.each<[string, Partial<ComposerProps>, string | null, boolean]>([
    ["a To chip and text", { initial: { to: "ann@example.com", html: "<p>Hi</p>" } }, null, true],
    ["typed, uncommitted To text", { initial: { html: "<p>Hi</p>" } }, "bo@example.com", true],
    ["Cc only", { initial: { cc: "ann@example.com", html: "<p>Hi</p>" } }, null, false],
    ["no text", { initial: { to: "ann@example.com" } }, null, false],
    ["an empty reply with its original", { mode: "reply", initial: { to: "ann@example.com", quotedHtml: "<p>Q</p>" } }, null, true],
    ["over the limit", { initial: { to: "ann@example.com", html: "<p>Hi</p>", attachments: [big] } }, null, false],
    [
      "a file waiting for a link",
      { initial: { to: "ann@example.com", html: "<p>Hi</p>", attachments: [{ ...big, size: 5, share: { state: "needed" } }] } },
      null,
      false,
    ],
  ])("%s: %s", async (_, props, typed, may) => {
    sidecar.answer({ "contacts.suggest": () => [] });
    mount(props);
    await editorReady();
    if (typed) fireEvent.change(screen.getByRole("combobox", { name: "To" }), { target: { value: typed } });
    await waitFor(() => expect(sendButton().disabled).toBe(!may));
  });
});

describe("what goes out", () => {
  const reply: Partial<ComposerProps> = {
    mode: "reply",
    addSignature: true,
    initial: { to: "ann@example.com", html: "<p>Thanks</p>", quotedHtml: "<blockquote><p>Q</p></blockquote>", quotedText: "> Q" },
  };
  const signatureBlock = '<div data-signature=""><p>Maya</p></div>';

  test.each<[string, "keep" | "drop" | "open", boolean, string, string]>([
    ["pending signature", "keep", false, "Thanks\n\nMaya\n\n> Q", `<p>Thanks</p>${signatureBlock}<blockquote><p>Q</p></blockquote>`],
    ["dropped signature", "drop", false, "Thanks\n\n> Q", "<p>Thanks</p><blockquote><p>Q</p></blockquote>"],
    // The editor's text puts a blank line before every block, nested ones too.
    ["signature opened", "open", false, "Thanks\n\n\n\nMaya\n\n> Q", '<p>Thanks</p><div data-signature="" style="margin-top: 1.25em;"><p>Maya</p></div><blockquote><p>Q</p></blockquote>'],
    ["original shown", "keep", true, "Thanks\n\n\n\nMaya\n\n\n\nQ", '<p>Thanks</p><div data-signature="" style="margin-top: 1.25em;"><p>Maya</p></div><blockquote><p>Q</p></blockquote>'],
  ])("%s (original shown: %s)", async (_, signature, showOriginal, body, html) => {
    const { sent } = mount(reply);
    await editorReady();
    if (signature === "drop") fireEvent.click(screen.getByRole("button", { name: "Send this message without the signature" }));
    if (signature === "open") fireEvent.click(screen.getByTitle("Show the signature (to change it for this message)"));
    if (showOriginal) {
      fireEvent.click(screen.getByTitle("Show the original message (to edit it or add inline comments)"));
      await waitFor(() => expect(screen.queryByText("•••")).toBeNull());
      expect(screen.queryByTitle("Show the signature (to change it for this message)")).toBeNull();
    }
    await waitFor(() => expect(sendButton().disabled).toBe(false));
    fireEvent.click(sendButton());
    expect(sent).toHaveLength(1);
    expect(sent[0]!.body).toBe(body);
    expect(sent[0]!.html).toBe(html);
    expect(sent[0]).toMatchObject({ mode: "reply", to: "ann@example.com", accountId: 1, attachments: undefined });
  });

  test("Ctrl+Enter in the body sends; Cc and Bcc go out only while shown", async () => {
    const { sent } = mount({ initial: { to: "ann@example.com", cc: "cc@example.com", html: "<p>Hi</p>" } });
    await editorReady();
    await waitFor(() => expect(sendButton().disabled).toBe(false));
    fireEvent.keyDown(editor(), { key: "Enter", ctrlKey: true });
    expect(sent.map((m) => [m.to, m.cc, m.bcc])).toEqual([["ann@example.com", "cc@example.com", ""]]);
  });
});

describe("snapshots", () => {
  test.each<[string, Partial<ComposerProps>, boolean]>([
    ["a reply only opened", { mode: "reply", addSignature: true, initial: { to: "ann@example.com", quotedHtml: "<p>Q</p>", quotedText: "Q" } }, false],
    ["an empty new message", {}, false],
    ["a new message with only a subject", { initial: { subject: "Plans" } }, true],
    ["a forward with recipients only", { mode: "forward", initial: { to: "ann@example.com" } }, false],
    ["a reply with text", { mode: "reply", initial: { html: "<p>Yes</p>", quotedHtml: "<p>Q</p>", quotedText: "Q" } }, true],
  ])("%s: a record %s", async (_, props, record) => {
    const { snapshotRef } = mount(props);
    await editorReady();
    expect(snapshotRef.current!() !== null).toBe(record);
  });

  test("a reply's snapshot holds the pending signature and the original, unstyled", async () => {
    const { snapshotRef } = mount({ mode: "reply", addSignature: true, initial: { html: "<p>Yes</p>", quotedHtml: "<p>Q</p>", quotedText: "Q" } });
    await editorReady();
    const snap = snapshotRef.current!()!;
    expect(snap.html).toBe('<p>Yes</p><div data-signature=""><p>Maya</p></div><p>Q</p>');
    expect(snap.body).toBe("Yes\n\nMaya\n\nQ");
  });

  test("the first snapshot reaches the host once the editor is there", async () => {
    const onOpened = vi.fn();
    mount({ initial: { subject: "S", html: "<p>Draft</p>" }, onOpened });
    await waitFor(() => expect(onOpened).toHaveBeenCalledTimes(1));
    expect(onOpened.mock.calls[0]![0]).toMatchObject({ subject: "S", html: "<p>Draft</p>" });
  });
});

describe("recipients", () => {
  function deferred<T>() {
    let resolve!: (v: T) => void;
    const promise = new Promise<T>((r) => (resolve = r));
    return { promise, resolve };
  }

  test("an answer for a text the field no longer holds is not shown", async () => {
    const answers: { q: string; d: ReturnType<typeof deferred<unknown>> }[] = [];
    sidecar.answer({
      "contacts.suggest": (p) => {
        const d = deferred<unknown>();
        answers.push({ q: String(p?.q), d });
        return d.promise;
      },
    });
    mount();
    const to = screen.getByRole("combobox", { name: "To" });
    fireEvent.change(to, { target: { value: "a" } });
    fireEvent.change(to, { target: { value: " an" } });
    fireEvent.change(to, { target: { value: " ann" } });
    await waitFor(() => expect(answers.map((a) => a.q)).toEqual(["an", "ann"]));
    await act(async () => answers[1]!.d.resolve([{ email: "anna@example.com", name: "Anna" }]));
    await act(async () => answers[0]!.d.resolve([{ email: "andreas@example.com", name: "Andreas" }]));
    const list = await screen.findByRole("listbox", { name: "To suggestions" });
    expect(within(list).getAllByRole("option").map((o) => o.textContent)).toEqual(["Annaanna@example.com"]);
    // Enter takes the highlighted suggestion for a text that is no address.
    fireEvent.keyDown(to, { key: "Enter" });
    expect(screen.getByTitle("anna@example.com").textContent).toContain("Anna");
    expect((to as HTMLInputElement).value).toBe("");
    expect(screen.queryByRole("listbox")).toBeNull();
  });

  test("Escape closes only the suggestions; Backspace in an empty field removes the last chip", async () => {
    sidecar.answer({ "contacts.suggest": () => [{ email: "bo@example.com", name: "" }] });
    const onClose = vi.fn();
    const escapes = vi.fn();
    window.addEventListener("keydown", escapes);
    mount({ initial: { to: "ann@example.com, cy@example.com" }, onClose });
    const to = screen.getByRole("combobox", { name: "To" });
    fireEvent.change(to, { target: { value: "bo" } });
    await screen.findByRole("listbox");
    fireEvent.keyDown(to, { key: "Escape" });
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(escapes).not.toHaveBeenCalled();
    window.removeEventListener("keydown", escapes);
    fireEvent.change(to, { target: { value: "" } });
    fireEvent.keyDown(to, { key: "Backspace" });
    expect(screen.queryByTitle("cy@example.com")).toBeNull();
    expect(screen.getByTitle("ann@example.com")).toBeTruthy();
  });

  test("a chip moves by its menu and by dragging it onto the Bcc button, which shows Bcc", async () => {
    const { snapshotRef } = mount({ initial: { to: "Ann <ann@example.com>, bo@example.com", subject: "x" } });
    fireEvent.contextMenu(screen.getByTitle("ann@example.com"));
    const menu = screen.getByRole("menu");
    expect(within(menu).getAllByRole("menuitem").map((i) => i.textContent)).toEqual([
      "Move to Cc",
      "Move to Bcc",
      "Copy ann@example.com",
      "Copy Ann",
    ]);
    fireEvent.click(within(menu).getByRole("menuitem", { name: "Move to Cc" }));
    expect(screen.getByRole("combobox", { name: "Cc" })).toBeTruthy();
    const chip = screen.getByTitle("bo@example.com");
    const data = { setData: vi.fn(), types: ["application/x-quillpost-recipient"], effectAllowed: "", dropEffect: "" };
    fireEvent.dragStart(chip, { dataTransfer: data });
    const bccButton = screen.getByRole("button", { name: "Bcc" });
    fireEvent.dragOver(bccButton, { dataTransfer: data });
    fireEvent.drop(bccButton, { dataTransfer: data });
    expect(screen.getByRole("combobox", { name: "Bcc" })).toBeTruthy();
    expect(snapshotRef.current!()).toMatchObject({ to: "", cc: "Ann <ann@example.com>", bcc: "bo@example.com" });
  });
});

describe("the form", () => {
  test("one account has no From row; with two only a new message offers the choice", async () => {
    mount();
    expect(screen.queryByText("From")).toBeNull();
    cleanup();
    const { snapshotRef } = mount({ accounts: [maya, studio], initial: { subject: "x" } });
    const from = screen.getByRole("combobox", { name: "From" }) as HTMLSelectElement;
    expect(Array.from(from.options).map((o) => o.textContent)).toEqual(["Maya (maya@example.com)", "studio@example.com"]);
    fireEvent.change(from, { target: { value: "2" } });
    expect(snapshotRef.current!()!.accountId).toBe(2);
    cleanup();
    mount({ mode: "reply", accounts: [maya, studio], initial: { accountId: 2 } });
    expect(screen.getByTitle("A reply goes out from the account the conversation arrived at").textContent).toBe("studio@example.com");
  });

  test("discard, Cc and Bcc shortcuts act while shown and not while minimised; a forward shows Cancel", async () => {
    const onDiscard = vi.fn();
    const { view } = mount({ onDiscard });
    fireEvent.keyDown(window, { key: "C", ctrlKey: true, shiftKey: true });
    await waitFor(() => expect(document.activeElement).toBe(screen.getByRole("combobox", { name: "Cc" })));
    fireEvent.keyDown(window, { key: "D", ctrlKey: true, shiftKey: true });
    expect(onDiscard).toHaveBeenCalledTimes(1);
    // An empty Cc that has the focus hides again and gives the focus to To.
    fireEvent.keyDown(window, { key: "C", ctrlKey: true, shiftKey: true });
    await waitFor(() => expect(screen.queryByRole("combobox", { name: "Cc" })).toBeNull());
    expect(document.activeElement).toBe(screen.getByRole("combobox", { name: "To" }));
    view.rerender(
      <Composer mode="new" accounts={[maya]} onSend={() => {}} onClose={() => {}} onDiscard={onDiscard} minimized />,
    );
    fireEvent.keyDown(window, { key: "D", ctrlKey: true, shiftKey: true });
    fireEvent.keyDown(window, { key: "B", ctrlKey: true, shiftKey: true });
    expect(onDiscard).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("combobox", { name: "Bcc" })).toBeNull();
    expect(screen.getByRole("button", { name: "Close and keep in Drafts" })).toBeTruthy();
    cleanup();
    mount({ mode: "forward" });
    expect(screen.getByRole("button", { name: "Cancel" })).toBeTruthy();
  });

  test("a reply focuses the editor at its start; a new message the To field", async () => {
    mount({ mode: "reply", initial: { html: "<p>Hi</p>" } });
    await waitFor(() => expect(document.activeElement).toBe(editor()));
    cleanup();
    mount();
    await waitFor(() => expect(document.activeElement).toBe(screen.getByRole("combobox", { name: "To" })));
  });

  test("a notice says why the message came back", () => {
    mount({ notice: "Not sent: the server refused it" });
    expect(screen.getByRole("alert").textContent).toBe("Not sent: the server refused it");
  });
});
