// @vitest-environment jsdom
import { afterEach, describe, expect, test, vi } from "vitest";
import { installFakeShell } from "../core/shell/fakeShell";
import {
  contextTargetAt,
  copyRichText,
  elementAtPoint,
  emailFrameAtPoint,
  frameMenuFor,
  frameSelection,
  registerFrameMenu,
  selectAllInEmailFrame,
  setEmailMenuHover,
  type FrameMenuFunctions,
} from "./frames";
import { wrapImagesInZoomLinks } from "./zoomLinks";

function emailFrame(html: string, shown = true): HTMLIFrameElement {
  const frame = document.createElement("iframe");
  frame.setAttribute("data-email-frame", "");
  document.body.appendChild(frame);
  frame.contentDocument!.body.innerHTML = html;
  // jsdom lays nothing out: give the frame the box a displayed frame has.
  const box = { left: 100, top: 50, width: 600, height: shown ? 300 : 0, right: 700, bottom: 350, x: 100, y: 50 };
  frame.getBoundingClientRect = () => ({ ...box, toJSON: () => box }) as DOMRect;
  frame.getClientRects = () => (shown ? [box] : []) as unknown as DOMRectList;
  return frame;
}

afterEach(() => {
  document.body.innerHTML = "";
});

describe("contextTargetAt", () => {
  test("a picture inside a zoom link gives the picture and no link", () => {
    const frame = emailFrame(wrapImagesInZoomLinks('<img src="data:image/png;base64,AA" alt="chart">', "m1", false));
    const img = frame.contentDocument!.querySelector("img")!;
    expect(contextTargetAt(img)).toEqual({ link: null, image: { src: "data:image/png;base64,AA", alt: "chart" } });
  });

  test("a picture inside a sender's link gives both", () => {
    const frame = emailFrame('<a href=" https://shop.example/ "><span><img src="https://shop.example/a.png"></span></a>');
    const img = frame.contentDocument!.querySelector("img")!;
    expect(contextTargetAt(img)).toEqual({ link: "https://shop.example/", image: { src: "https://shop.example/a.png", alt: "" } });
    expect(contextTargetAt(img.parentElement)).toEqual({ link: "https://shop.example/", image: null });
  });

  test.each([
    ["an unsafe link", '<a href="ftp://example.com/"><b>x</b></a>'],
    ["a message-part picture", '<img src="cid:logo">'],
    ["plain text", "<p><b>x</b></p>"],
  ])("%s gives nothing", (_, html) => {
    const frame = emailFrame(html);
    expect(contextTargetAt(frame.contentDocument!.body.querySelector("b, img"))).toBeNull();
  });

  test("no element gives nothing", () => {
    expect(contextTargetAt(null)).toBeNull();
  });
});

describe("points", () => {
  test("the element under a point is looked up inside the frame, relative to it", () => {
    const frame = emailFrame("<p>inside</p>");
    const p = frame.contentDocument!.querySelector("p")!;
    const outside = document.createElement("div");
    document.body.appendChild(outside);
    document.elementFromPoint = vi.fn((x: number) => (x >= 100 ? frame : outside));
    const inner = vi.fn(() => p);
    frame.contentDocument!.elementFromPoint = inner;
    expect(emailFrameAtPoint(150, 80)).toBe(frame);
    expect(elementAtPoint(150, 80)).toBe(p);
    expect(inner).toHaveBeenCalledWith(50 - frame.clientLeft, 30 - frame.clientTop);
    expect(emailFrameAtPoint(10, 10)).toBeNull();
    expect(elementAtPoint(10, 10)).toBe(outside);
  });
});

describe("frameSelection", () => {
  test("the selected part as text, HTML and Markdown", () => {
    const frame = emailFrame("<p>Hello <b>bold</b> world</p><p>Next</p>");
    const doc = frame.contentDocument!;
    const range = doc.createRange();
    range.setStart(doc.querySelector("p")!.firstChild!, 0);
    range.setEnd(doc.querySelectorAll("p")[1]!.firstChild!, 4);
    const selection = frame.contentWindow!.getSelection()!;
    selection.removeAllRanges();
    selection.addRange(range);
    expect(frameSelection(frame)).toEqual({
      text: "Hello bold worldNext",
      html: "<p>Hello <b>bold</b> world</p><p>Next</p>",
      markdown: "Hello **bold** world\n\nNext",
    });
  });

  test("no selection, or only white space, gives nothing", () => {
    const frame = emailFrame("<p>a</p><p>   </p>");
    expect(frameSelection(frame)).toBeNull();
    const doc = frame.contentDocument!;
    frame.contentWindow!.getSelection()!.selectAllChildren(doc.querySelectorAll("p")[1]!);
    expect(frameSelection(frame)).toBeNull();
    expect(frameSelection(null)).toBeNull();
  });

  test("a selection of hidden content only falls back to its text for Markdown", () => {
    const frame = emailFrame("<p><img alt=\"x\">a</p>");
    const doc = frame.contentDocument!;
    frame.contentWindow!.getSelection()!.selectAllChildren(doc.querySelector("p")!);
    expect(frameSelection(frame)?.markdown).toBe("a");
  });
});

describe("selectAllInEmailFrame", () => {
  test("selects the last displayed mail", () => {
    const first = emailFrame("<p>first</p>");
    const second = emailFrame("<p>second</p>");
    emailFrame("<p>collapsed</p>", false);
    expect(selectAllInEmailFrame()).toBe(true);
    expect(second.contentWindow!.getSelection()!.toString()).toBe("second");
    expect(first.contentWindow!.getSelection()!.toString()).toBe("");
  });

  test("with no displayed frame it gives false", () => {
    emailFrame("<p>collapsed</p>", false);
    expect(selectAllInEmailFrame()).toBe(false);
  });
});

describe("frame menus", () => {
  const functions: FrameMenuFunctions = { canTranslate: true, translateSelection: () => {}, translateWhole: () => {}, wholeLabel: "Translate email" };

  test("a registered frame answers its getter until removed", () => {
    const frame = emailFrame("");
    expect(frameMenuFor(frame)).toBeNull();
    const remove = registerFrameMenu(frame, () => functions);
    expect(frameMenuFor(frame)).toBe(functions);
    remove();
    expect(frameMenuFor(frame)).toBeNull();
    expect(frameMenuFor(null)).toBeNull();
  });

  test("an old remover does not drop a newer registration", () => {
    const frame = emailFrame("");
    const removeOld = registerFrameMenu(frame, () => functions);
    const newer = { ...functions, wholeLabel: "Show original" };
    registerFrameMenu(frame, () => newer);
    removeOld();
    expect(frameMenuFor(frame)).toBe(newer);
  });
});

describe("setEmailMenuHover", () => {
  test("outside the shell nothing is sent", () => {
    expect(() => setEmailMenuHover(true)).not.toThrow();
  });

  test("inside the shell the command is sent and its failure ignored", async () => {
    const shell = installFakeShell({
      email_menu_hover: () => {
        throw new Error("no");
      },
    });
    try {
      setEmailMenuHover(true);
      setEmailMenuHover(false);
      await vi.waitFor(() => expect(shell.invoke).toHaveBeenCalledTimes(2), { timeout: 10_000 });
      expect(shell.invoke.mock.calls.map((c) => c.slice(0, 2))).toEqual([
        ["email_menu_hover", { on: true }],
        ["email_menu_hover", { on: false }],
      ]);
    } finally {
      shell.remove();
    }
  });
});

describe("copyRichText", () => {
  test("writes HTML and plain text as one item", async () => {
    const write = vi.fn(async () => {});
    const items: unknown[] = [];
    vi.stubGlobal("ClipboardItem", class {
      constructor(public parts: Record<string, Blob>) {
        items.push(parts);
      }
    });
    Object.defineProperty(navigator, "clipboard", { value: { write, writeText: vi.fn() }, configurable: true });
    await copyRichText({ html: "<b>x</b>", text: "x" });
    expect(write).toHaveBeenCalledTimes(1);
    expect(Object.keys(items[0] as object)).toEqual(["text/html", "text/plain"]);
    vi.unstubAllGlobals();
  });

  test("falls back to plain text, and a failure of that reaches the caller", async () => {
    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, "clipboard", { value: { write: vi.fn(async () => { throw new Error("denied"); }), writeText }, configurable: true });
    await copyRichText({ html: "<b>x</b>", text: "x" });
    expect(writeText).toHaveBeenCalledWith("x");
    writeText.mockRejectedValueOnce(new Error("no clipboard"));
    await expect(copyRichText({ html: "", text: "y" })).rejects.toThrow("no clipboard");
  });
});
