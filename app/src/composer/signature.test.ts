// @vitest-environment jsdom
import { describe, expect, test } from "vitest";
import { initialComposerSignature, pendingSignature, signatureForAccount } from "./composerSignature";
import { composerStart } from "./initialContent";
import { signatureBlock, signatureText, splitSignature } from "./signature";
import { signatureChipLabel } from "./SignatureChip";

describe("splitSignature", () => {
  test.each([
    ["no signature", "<p>Hi</p>", { body: "<p>Hi</p>", signature: "" }],
    [
      "a signature block in the body",
      '<p>Hi</p><div data-signature=""><p>Maya<br>Studio</p></div>',
      { body: "<p>Hi</p>", signature: "<p>Maya<br>Studio</p>" },
    ],
    [
      "only the first block",
      '<div data-signature="">A</div><div data-signature="">B</div>',
      { body: '<div data-signature="">B</div>', signature: "A" },
    ],
    [
      "the quoted sender's signature stays in the quote",
      '<p>Thanks!</p><p>On Mon, Ann wrote:</p><blockquote><p>Draft attached</p><div data-signature=""><p>Ann</p></div></blockquote>',
      {
        body: '<p>Thanks!</p><p>On Mon, Ann wrote:</p><blockquote><p>Draft attached</p><div data-signature=""><p>Ann</p></div></blockquote>',
        signature: "",
      },
    ],
    [
      "the user's signature above a quote that holds another",
      '<p>Ok</p><div data-signature=""><p>Maya</p></div><div class="gmail_quote"><div data-signature=""><p>Ann</p></div></div>',
      { body: '<p>Ok</p><div class="gmail_quote"><div data-signature=""><p>Ann</p></div></div>', signature: "<p>Maya</p>" },
    ],
    [
      "a leading style stays in the body",
      '<style>p{color:red}</style><p>x</p><div data-signature="">S</div>',
      { body: "<style>p{color:red}</style><p>x</p>", signature: "S" },
    ],
  ])("%s", (_case, html, expected) => {
    expect(splitSignature(html)).toEqual(expected);
  });
});

describe("signatureText and the chip", () => {
  test.each([
    ["<p>Maya Lindqvist<br>Studio<br></p>", "Maya Lindqvist\nStudio", "Maya Lindqvist"],
    ['<p><img src="data:image/png;base64,AA==" alt=""></p>', "", "Signature"],
    ['<p><img src="https://x.example/logo.png"></p><p>  Maya  </p>', "Maya", "Maya"],
    ["plain text, no element", "plain text, no element", "plain text, no element"],
    ["<p></p><p>  </p>", "", "Signature"],
  ])("%s", (html, text, chip) => {
    expect(signatureText(html)).toBe(text);
    expect(signatureChipLabel(html)).toBe(chip);
  });

  test("signatureBlock wraps what is not blank", () => {
    expect(signatureBlock("<p>M</p>")).toBe('<div data-signature=""><p>M</p></div>');
    expect(signatureBlock("  ")).toBe("");
  });
});

describe("the composer's signature state", () => {
  test("a new message takes the account's signature; a reopened draft its own", () => {
    expect(initialComposerSignature("", true, "<p>A</p>")).toEqual({ html: "<p>A</p>", managed: true, shown: false, removed: false });
    expect(initialComposerSignature("<p>D</p>", false, "<p>A</p>")).toMatchObject({ html: "<p>D</p>", managed: true });
    expect(initialComposerSignature("", false, "<p>A</p>")).toMatchObject({ html: "", managed: false });
  });

  test("an account switch replaces a managed signature, never one dropped or unmanaged", () => {
    const s = initialComposerSignature("", true, "<p>A</p>");
    expect(pendingSignature(signatureForAccount(s, "<p>B</p>", null))).toBe("<p>B</p>");
    expect(pendingSignature(signatureForAccount({ ...s, removed: true }, "<p>B</p>", null))).toBe("");
    expect(signatureForAccount(initialComposerSignature("", false, ""), "<p>B</p>", null).html).toBe("");
    expect(signatureForAccount({ ...s, shown: true }, undefined, null)).toMatchObject({ html: "", shown: false });
  });
});

describe("composerStart", () => {
  test.each([
    ["a draft with its signature", '<p>Hi</p><div data-signature=""><p>M</p></div>', "x", { content: "<p>Hi</p>", signature: "<p>M</p>" }],
    ["only a signature: the plain body", '<div data-signature=""><p>M</p></div>', "Hi\n\n<b>", {
      content: [
        { type: "paragraph", content: [{ type: "text", text: "Hi" }] },
        { type: "paragraph" },
        { type: "paragraph", content: [{ type: "text", text: "<b>" }] },
      ],
      signature: "<p>M</p>",
    }],
    ["nothing", "", "", { content: "", signature: "" }],
  ])("%s", (_case, html, body, expected) => {
    expect(composerStart(html, body)).toEqual(expected);
  });
});
