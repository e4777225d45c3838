// @vitest-environment jsdom
import { afterEach, describe, expect, test, vi } from "vitest";
import { Editor } from "@tiptap/core";
import { TextSelection } from "@tiptap/pm/state";
import { composerExtensions, hasBodyContent } from "./composerExtensions";
import { notLoadedTitle } from "./ComposerImageView";
import { applyLink, linkRange } from "./linkDialog";
import { pickLinkText } from "./pickLinks";
import { replaceSignature, textWithoutSignature } from "./signature";
import { slashQuery } from "./slashMenu";
import { blockTrackersStore } from "../core/preferences";
import { installLayoutShims } from "./editorTestShims";

const base = "https://pick.example";
installLayoutShims();
const offer = `${base}/p/0123456789abcdef0123456789abcdef`;

const editors: Editor[] = [];
function makeEditor(content: string): Editor {
  const element = document.createElement("div");
  document.body.append(element);
  const editor = new Editor({ element, extensions: composerExtensions(base), content });
  editors.push(editor);
  return editor;
}

afterEach(() => {
  for (const editor of editors.splice(0)) editor.destroy();
  document.body.replaceChildren();
  localStorage.clear();
  blockTrackersStore.reload();
});

// Typing as the view does it: the text takes the stored marks.
function type(editor: Editor, text: string) {
  editor.view.dispatch(editor.state.tr.insertText(text));
}

function cursorAt(editor: Editor, pos: number) {
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, pos)));
}

const linkedText = (editor: Editor) => {
  const texts: string[] = [];
  editor.state.doc.descendants((node) => {
    if (node.isText && node.marks.some((m) => m.type.name === "link")) texts.push(node.text!);
  });
  return texts;
};

describe("linkStart", () => {
  test("typing at offset 0 before a link gives unlinked text; inside the link it extends it", () => {
    const editor = makeEditor('<p><a href="https://a.example">site</a> rest</p>');
    cursorAt(editor, 1);
    type(editor, "My ");
    expect(linkedText(editor)).toEqual(["site"]);
    expect(editor.state.doc.textContent).toBe("My site rest");
    cursorAt(editor, 6);
    type(editor, "X");
    expect(linkedText(editor)).toEqual(["siXte"]);
  });

  test("pasting plain text at offset 0 gives unlinked text", () => {
    const editor = makeEditor('<p><a href="https://a.example">site</a></p>');
    cursorAt(editor, 1);
    editor.view.pasteText("pasted ");
    expect(editor.state.doc.textContent).toBe("pasted site");
    expect(linkedText(editor)).toEqual(["site"]);
  });
});

describe("hasBodyContent", () => {
  test.each([
    ["<p></p>", false],
    ['<p></p><div data-signature=""><p>Maya</p></div>', false],
    ["<p><br></p>", true],
    ["<p>x</p>", true],
    ["<h2></h2>", true],
    ["<p></p><p></p>", false],
  ])("%s → %s", (html, expected) => {
    expect(hasBodyContent(makeEditor(html))).toBe(expected);
  });
});

describe("signatures in the editor", () => {
  test("replaceSignature swaps, appends and removes the signature block", () => {
    const editor = makeEditor('<p>Hi</p><div data-signature=""><p>Old</p></div><p>after</p>');
    // The editor writes the node's style through the style object.
    const html = () => editor.getHTML().replace(/ style="margin-top: ?1\.25em;?"/g, "");
    replaceSignature(editor, "<p>New</p>");
    expect(html()).toBe('<p>Hi</p><div data-signature=""><p>New</p></div><p>after</p>');
    expect(editor.getHTML()).toMatch(/<div data-signature="" style="margin-top: ?1\.25em;?">/);
    replaceSignature(editor, "");
    expect(html()).toBe("<p>Hi</p><p>after</p>");
    replaceSignature(editor, "<p>Back</p>");
    expect(html()).toBe('<p>Hi</p><p>after</p><div data-signature=""><p>Back</p></div>');
    expect(textWithoutSignature(editor)).toBe("Hiafter");
  });
});

describe("time buttons and pick links", () => {
  const card = (title: string) =>
    `<div data-time-buttons=""><p data-title="">${title}</p><p data-length="">30 min</p><p data-where=""><span data-zone="">Europe/Paris</span> time. <a data-url="" href="${offer}">See in yours</a></p>` +
    `<p data-day=""><a href="${offer}">Tue 4 Mar</a></p><table><tbody><tr><td><a data-time="" href="${offer}?t=1">10:00</a></td></tr></tbody></table></div>`;

  test("a reopened block becomes the node, with its text form and tools", () => {
    const editor = makeEditor("<p>Times:</p>" + card("Budget"));
    const node = editor.state.doc.child(1);
    expect(node.type.name).toBe("timeButtons");
    expect(editor.getText()).toBe(`Times:\n\nBudget\n30 min, Europe/Paris\nTue 4 Mar: 10:00\nPick a time: ${offer}`);
    const view = editor.view.dom.querySelector(".time-buttons")!;
    expect(view.querySelectorAll("a[href]")).toHaveLength(0);
    expect(Array.from(view.querySelectorAll(".pick-tool")).map((b) => b.textContent)).toEqual(["Preview", "Convert to link"]);
  });

  test("a title with markup stays text in the view and in the HTML", () => {
    const editor = makeEditor(card("&lt;img src=x onerror=alert(1)&gt;"));
    expect(editor.view.dom.querySelector("img")).toBeNull();
    expect(editor.view.dom.querySelector("[data-title]")!.textContent).toBe("<img src=x onerror=alert(1)>");
    expect(editor.getHTML()).toContain("&lt;img src=x onerror=alert(1)&gt;");
  });

  test("Convert to link leaves the link text and a space in a paragraph where the block was", () => {
    const editor = makeEditor("<p>a</p>" + card("Call") + "<p>b</p>");
    const convert = Array.from(editor.view.dom.querySelectorAll<HTMLButtonElement>(".pick-tool")).find(
      (b) => b.textContent === "Convert to link",
    )!;
    convert.click();
    expect(editor.getHTML()).toBe(
      `<p>a</p><p><a target="_blank" rel="noopener noreferrer nofollow" href="${offer}">Pick a time</a> </p><p>b</p>`,
    );
  });

  test("two pieces of one pick link, half bold, get one Preview after the last piece", () => {
    const editor = makeEditor(`<p><a href="${offer}">Pick <strong>a time</strong></a> and <a href="https://other.example">x</a></p>`);
    const widgets = editor.view.dom.querySelectorAll(".pick-after");
    expect(widgets).toHaveLength(1);
    expect(widgets[0]!.previousSibling?.textContent).toBe("Pick a time");
  });

  test("Preview opens the preview address of the link", () => {
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    const editor = makeEditor(`<p><a href="${offer}">Pick a time</a></p>`);
    editor.view.dom.querySelector<HTMLButtonElement>(".pick-after .pick-tool")!.click();
    expect(open).toHaveBeenCalledWith(`${offer}?preview=1`, "_blank", "noopener,noreferrer");
  });

  test.each([
    ["Pick a time", offer, `Pick a time: ${offer}`],
    [offer, offer, offer],
    ["site", "https://other.example/p/0123456789abcdef0123456789abcdef", "site"],
  ])("pickLinkText of %j linked to %s", (text, href, expected) => {
    const editor = makeEditor(`<p><a href="${href}">${text}</a></p>`);
    const node = editor.state.doc.firstChild!.firstChild!;
    expect(pickLinkText(node, base)).toBe(expected);
  });
});

describe("the slash menu state", () => {
  const stateAfter = (html: string, dismissedAt: number | null = null) => {
    const editor = makeEditor(html);
    editor.commands.focus("end");
    return { editor, result: slashQuery(editor.state, dismissedAt) };
  };

  test.each([
    ["<p>/h2</p>", { kind: "open", slash: { from: 1, query: "h2" } }],
    ["<p>a/h2</p>", { kind: "none" }],
    ["<p>some /meet</p>", { kind: "open", slash: { from: 6, query: "meet" } }],
    ["<p>/</p>", { kind: "open", slash: { from: 1, query: "" } }],
    ["<p>/h-2</p>", { kind: "none" }],
    ["<pre><code>/h2</code></pre>", { kind: "closed" }],
  ])("%s", (html, expected) => {
    expect(stateAfter(html).result).toEqual(expected);
  });

  test("a dismissed / stays closed while letters follow it", () => {
    expect(stateAfter("<p>/</p>", 1).result).toEqual({ kind: "closed" });
    expect(stateAfter("<p>/hea</p>", 1).result).toEqual({ kind: "closed" });
    expect(stateAfter("<p>x /hea</p>", 1).result.kind).toBe("open");
  });

  test("a line break before the / counts as a character that is not white space", () => {
    const { result } = stateAfter("<p>x<br>/h2</p>");
    expect(result).toEqual({ kind: "none" });
  });
});

describe("the link dialog", () => {
  test("a selection that spans an image is not plain: the link is set and no text changes", () => {
    const editor = makeEditor('<p>before</p><img src="data:image/png;base64,AA=="><p>after</p>');
    editor.commands.setTextSelection({ from: 2, to: editor.state.doc.content.size - 2 });
    const range = linkRange(editor.state);
    expect(range.plain).toBe(false);
    expect(range.text).toBe("");
    const before = editor.state.doc.textContent;
    applyLink(editor, range, "https://x.example", "ignored");
    expect(editor.state.doc.textContent).toBe(before);
    expect(linkedText(editor)).toEqual(["efore", "afte"]);
  });

  test("a plain selection with a new text is replaced and linked, and typing goes on unlinked", () => {
    const editor = makeEditor("<p>see here now</p>");
    editor.commands.setTextSelection({ from: 5, to: 9 });
    const range = linkRange(editor.state);
    expect(range).toMatchObject({ plain: true, text: "here", href: null });
    applyLink(editor, range, "https://x.example", "the docs");
    expect(linkedText(editor)).toEqual(["the docs"]);
    type(editor, "!");
    expect(editor.state.doc.textContent).toBe("see the docs! now");
    expect(linkedText(editor)).toEqual(["the docs"]);
  });

  test("inside a link the range is the whole link, and the same text only changes the address", () => {
    const editor = makeEditor('<p>go <a href="https://old.example">there</a> now</p>');
    cursorAt(editor, 6);
    const range = linkRange(editor.state);
    expect(range).toMatchObject({ from: 4, to: 9, text: "there", href: "https://old.example", plain: true });
    applyLink(editor, range, "https://new.example", "there");
    expect(editor.getHTML()).toContain('href="https://new.example">there</a>');
  });

  test("an empty address does nothing", () => {
    const editor = makeEditor("<p>text</p>");
    editor.commands.setTextSelection({ from: 1, to: 5 });
    applyLink(editor, linkRange(editor.state), "", "x");
    expect(editor.getHTML()).toBe("<p>text</p>");
  });
});

describe("the views of code blocks and images", () => {
  test("a language that is not offered shows as an extra option", () => {
    const editor = makeEditor('<pre><code class="language-ini">a=1</code></pre>');
    const select = editor.view.dom.querySelector<HTMLSelectElement>('select[aria-label="Code language"]')!;
    expect(select.value).toBe("ini");
    expect(Array.from(select.options).filter((o) => o.value === "ini")).toHaveLength(1);
    expect(select.options).toHaveLength(26);
  });

  test("a block without a language shows Auto while blank and the detected label once detection finds one", () => {
    const editor = makeEditor("<pre><code></code></pre>");
    const select = () => editor.view.dom.querySelector<HTMLSelectElement>("select")!;
    expect(select().options[0]!.textContent).toBe("Auto");
    editor.commands.setTextSelection(1);
    type(editor, "import os\n\ndef main():\n    print(f'hello {os.name}')\n    return None\n\nif __name__ == '__main__':\n    main()");
    expect(select().options[0]!.textContent).toBe("Auto (Python)");
  });

  test("choosing a language sets the node's attribute", () => {
    const editor = makeEditor("<pre><code>x</code></pre>");
    const select = editor.view.dom.querySelector<HTMLSelectElement>("select")!;
    select.value = "rust";
    select.dispatchEvent(new Event("change"));
    expect(editor.getHTML()).toBe('<pre><code class="language-rust">x</code></pre>');
  });

  test("a tracker picture is not loaded while blocking is on, and keeps its source", () => {
    const src = "https://www.google-analytics.com/collect?v=1";
    const editor = makeEditor(`<img src="${src}" alt="">`);
    const img = editor.view.dom.querySelector("img")!;
    expect(img.hasAttribute("src")).toBe(false);
    expect(img.title).toBe(notLoadedTitle);
    expect(editor.getHTML()).toContain(`src="${src}"`);
  });

  test("with tracker blocking off, a remote picture loads as the relay rules say", () => {
    blockTrackersStore.set(false);
    const editor = makeEditor('<img src="https://www.google-analytics.com/collect?v=1">');
    expect(editor.view.dom.querySelector("img")!.getAttribute("src")).toBe("https://www.google-analytics.com/collect?v=1");
  });
});
