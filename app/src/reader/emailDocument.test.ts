// @vitest-environment jsdom
import { describe, expect, onTestFinished, test } from "vitest";
import { buildEmailDocument, designedPalette, emailContentPolicy, emailFrameSandbox } from "./emailDocument";

const base = { html: "<p>Hi</p>", text: "Hi", palette: designedPalette, imagesAllowed: false, imagesPending: false, relayOrigin: null };

function parse(doc: string) {
  return new DOMParser().parseFromString(doc, "text/html");
}

test("the sandbox lets the page in but never runs a script", () => {
  expect(emailFrameSandbox).toBe("allow-same-origin allow-top-navigation-by-user-activation");
  expect(emailFrameSandbox.split(" ")).not.toContain("allow-scripts");
});

describe("the document's policy", () => {
  test.each([
    [false, null, "data: cid:"],
    [true, null, "data: cid: https: http:"],
    [true, "https://relay.example.com", "data: cid: https://relay.example.com"],
  ])("images allowed %s, relay %s → img-src %s", (allowed, relay, sources) => {
    expect(emailContentPolicy(allowed, relay)).toBe(
      `default-src 'none'; img-src ${sources}; style-src 'unsafe-inline'; font-src data:`,
    );
  });
});

test("the head holds charset, policy, base and the style rules in that order", () => {
  const doc = buildEmailDocument(base);
  expect(doc.startsWith("<!doctype html>")).toBe(true);
  const head = parse(doc).head;
  expect(Array.from(head.children).map((el) => el.localName)).toEqual(["meta", "meta", "base", "style"]);
  expect(head.children[0]!.getAttribute("charset")).toBe("utf-8");
  expect(head.children[1]!.getAttribute("http-equiv")).toBe("Content-Security-Policy");
  expect(head.children[1]!.getAttribute("content")).toBe(emailContentPolicy(false, null));
  expect(head.children[2]!.getAttribute("target")).toBe("_top");
  expect(head.children[3]!.textContent!.trim().split("\n")).toEqual([
    "html,body{margin:0}",
    "body{padding:16px;font:14px/1.6 -apple-system,system-ui,sans-serif;color:#1f1f1f;background:#ffffff;word-break:break-word}",
    "a{color:#0b57d0} img{max-width:100%;height:auto}",
    "blockquote{margin:0 0 0 12px;padding-left:12px;border-left:2px solid #5f636833;color:#5f6368}",
    "blockquote blockquote blockquote blockquote blockquote blockquote{margin-left:0;padding-left:0;border-left:0}",
  ]);
  expect(parse(doc).body.innerHTML).toBe("<p>Hi</p>");
});

test("pending embedded pictures stay hidden", () => {
  expect(buildEmailDocument({ ...base, imagesPending: true })).toContain('img[src^="cid:"]{visibility:hidden}');
});

test("a body without HTML shows its text wrapped at 72 characters, with < as text", () => {
  const body = parse(buildEmailDocument({ ...base, html: "  ", text: "a < b && <script>x</script>" })).body;
  const pre = body.querySelector("pre")!;
  expect(pre.getAttribute("style")).toBe("white-space:pre-wrap;word-break:break-word;max-width:72ch");
  expect(pre.textContent).toBe("a < b && <script>x</script>");
  expect(body.querySelector("script")).toBeNull();
});

// A long thread where each reply quotes the last nests its quotes a hundred deep. Indenting every
// level would leave the deepest text no width at all: one letter a line, a frame hundreds of
// thousands of pixels tall that the browser spends minutes painting.
test("deeply nested quotes stop indenting after a few levels", () => {
  const depth = 100;
  const html = "<blockquote>".repeat(depth) + '<p id="deepest">quoted</p>' + "</blockquote>".repeat(depth);
  // The page's own head and body go back afterwards: other files in this
  // worker hold them (Testing Library's screen is bound to the first body).
  const { head, body } = document;
  onTestFinished(() => document.documentElement.replaceChildren(head, body));
  document.documentElement.innerHTML = parse(buildEmailDocument({ ...base, html })).documentElement.innerHTML;
  const px = (value: string) => parseFloat(value) || 0;
  let indent = 0;
  let levels = 0;
  for (let el = document.getElementById("deepest")!.parentElement; el && el.localName === "blockquote"; el = el.parentElement) {
    const style = getComputedStyle(el);
    indent += px(style.marginLeft) + px(style.paddingLeft) + px(style.borderLeftWidth);
    levels++;
  }
  expect(levels).toBe(depth);
  // The outer levels still show as quotes.
  expect(indent).toBeGreaterThanOrEqual(3 * 26);
  expect(indent).toBeLessThanOrEqual(200);
});
