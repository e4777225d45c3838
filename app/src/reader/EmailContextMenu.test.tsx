import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { installFakeShell, type FakeShell } from "../core/shell/fakeShell";
import { EmailContextMenu, emailMenuItems } from "./EmailContextMenu";
import { registerFrameMenu } from "./frames";

let shell: FakeShell;
let frame: HTMLIFrameElement;
let under: Element | null;
const writeText = vi.fn(async () => {});

beforeEach(() => {
  shell = installFakeShell({ "plugin:event|listen": () => null });
  frame = document.createElement("iframe");
  frame.setAttribute("data-email-frame", "");
  frame.setAttribute("title", "m1");
  document.body.append(frame);
  frame.contentDocument!.body.innerHTML =
    '<p id="text">Hello</p><a id="mail" href="mailto:ann%40example.com?subject=x">Ann</a>' +
    '<a id="web" href="https://example.com/x">site</a><img id="remote" src="https://cdn.example.com/a.png" alt="A">';
  under = null;
  // jsdom has no layout: the page's point is the frame, the frame's point is `under`.
  Object.defineProperty(document, "elementFromPoint", { value: () => frame, configurable: true });
  Object.defineProperty(frame.contentDocument!, "elementFromPoint", { value: () => under, configurable: true });
  Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
});

afterEach(() => {
  cleanup();
  shell.remove();
  document.body.innerHTML = "";
  writeText.mockClear();
  // The page's own lookup and clipboard come back for the files after this one.
  Reflect.deleteProperty(document, "elementFromPoint");
  Reflect.deleteProperty(navigator, "clipboard");
});

async function menuAt(element: Element | null) {
  under = element;
  render(<EmailContextMenu />);
  await vi.waitFor(() => expect(shell.listening("email-context-menu")).toBe(1));
  act(() => shell.emit("email-context-menu", { x: 40, y: 50 }));
}

const labels = () => screen.queryAllByRole("menuitem").map((item) => item.textContent);

test("a point with nothing under it and no selection opens no menu", async () => {
  await menuAt(frame.contentDocument!.getElementById("text"));
  expect(screen.queryByRole("menu")).toBeNull();
});

test("at a mailto link: Copy email address copies the decoded address", async () => {
  await menuAt(frame.contentDocument!.getElementById("mail"));
  expect(labels()).toEqual(["Open link", "Copy email address"]);
  fireEvent.click(screen.getByRole("menuitem", { name: "Copy email address" }));
  expect(writeText).toHaveBeenCalledWith("ann@example.com");
  expect(screen.queryByRole("menu")).toBeNull();
});

test("a remote picture that the body left blocked gets no picture items", async () => {
  frame.setAttribute("data-remote-images-blocked", "");
  await menuAt(frame.contentDocument!.getElementById("remote"));
  expect(screen.queryByRole("menu")).toBeNull();
});

test("a shown remote picture gets the picture items", async () => {
  await menuAt(frame.contentDocument!.getElementById("remote"));
  expect(labels()).toEqual(["Open image", "Save image…", "Copy image"]);
});

test("a frame that offers translation adds its items after a divider", async () => {
  registerFrameMenu(frame, () => ({ canTranslate: true, translateSelection: () => {}, translateWhole: () => {}, wholeLabel: "Show original" }));
  await menuAt(frame.contentDocument!.getElementById("web"));
  expect(labels()).toEqual(["Open link", "Copy link address", "Show original"]);
  expect(screen.getAllByRole("separator")).toHaveLength(1);
});

test("Escape closes the menu", async () => {
  await menuAt(frame.contentDocument!.getElementById("web"));
  fireEvent.keyDown(window, { key: "Escape" });
  expect(screen.queryByRole("menu")).toBeNull();
});

test("a point outside every email frame is not this menu's", async () => {
  Object.defineProperty(document, "elementFromPoint", { value: () => document.body, configurable: true });
  await menuAt(frame.contentDocument!.getElementById("web"));
  expect(screen.queryByRole("menu")).toBeNull();
});

test("with a selection: the three copy items, and Translate selection when translation is offered", () => {
  const items = emailMenuItems({
    x: 0,
    y: 0,
    target: null,
    selected: { text: "t", html: "<b>t</b>", markdown: "**t**" },
    translate: { canTranslate: true, translateSelection: () => {}, translateWhole: () => {}, wholeLabel: "Translate email" },
  });
  expect(items.map((i) => [i.label, !!i.divider])).toEqual([
    ["Copy", false],
    ["Copy as Markdown", false],
    ["Copy as plain text", true],
    ["Translate selection", false],
    ["Translate email", false],
  ]);
});
