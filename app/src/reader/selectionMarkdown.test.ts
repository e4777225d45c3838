// @vitest-environment jsdom
import { describe, expect, test } from "vitest";
import { markdownFromTree, normalizeMarkdown, toMarkdownTree } from "./selectionMarkdown";

const md = (html: string) => markdownFromTree(toMarkdownTree(new DOMParser().parseFromString(html, "text/html").body));

describe("markdown of a selection", () => {
  test.each([
    ["inline marks", "<p><b>bold</b>, <em>it</em>, <del>gone</del> and <code>x()</code></p>", "**bold**, *it*, ~~gone~~ and `x()`"],
    ["marks keep outer spaces outside", "<p>a<strong> b </strong>c</p>", "a **b** c"],
    ["a bold element of white space only", "<p>a<b> </b>c</p>", "a c"],
    ["links", '<p>See <a href="https://example.com/x"> the page </a> or <a href="mailto:a@b.c">mail</a></p>', "See  [the page](https://example.com/x)  or [mail](mailto:a@b.c)"],
    ["links that cannot open, or blank", '<p><a href="javascript:x">text</a> <a href="https://e.com"> </a>!</p>', "text  !"],
    ["headings", "<h2>Big\n  <br>news</h2><p>body</p>", "## Big news\n\nbody"],
    ["lists", "<ul><li>one</li><li>two<br>lines</li></ul><ol><li>first</li><li>second</li></ol>", "- one\n- two\n  lines\n\n1. first\n2. second"],
    ["nested lists keep their indentation", "<ul><li>top<ul><li>inner</li></ul></li></ul>", "- top\n\n  - inner"],
    ["quotes", "<blockquote><p>one</p><p>two</p></blockquote>", "> one\n>\n> two"],
    ["code blocks keep their text", "<pre>  a  b\n<b>c</b><br>d\n\n</pre>", "```\n  a  b\nc\nd\n```"],
    ["rules", "<p>a</p><hr><p>b</p>", "a\n\n---\n\nb"],
    ["a table with a header row", "<table><thead><tr><th>Name</th><th>Note</th></tr></thead><tbody><tr><td>Ada</td><td>a|b</td><td>extra</td></tr></tbody></table>", "| Name | Note |  |\n| --- | --- | --- |\n| Ada | a\\|b | extra |"],
    ["a one-row table", "<table><tr><th>A</th><th>B</th></tr></table>", "A\n\nB"],
    ["a layout table", "<table><tr><td>left</td><td>right</td></tr><tr><td>below</td></tr></table>", "left\n\nright\n\nbelow"],
    ["hidden and skipped content", '<p>a<span style="display: none">x</span><span hidden>y</span><img alt="z"><style>p{}</style><span style="mso-hide:all">w</span>b</p>', "ab"],
    ["white space runs", "<p>a \n\t b</p>\n\n\n<div>c</div>", "a b\n\nc"],
  ])("%s", (_, html, markdown) => {
    expect(md(html)).toBe(markdown);
  });

  test("normalizeMarkdown keeps indentation of two or more spaces only", () => {
    expect(normalizeMarkdown(" one\n  two\n\t three  \n\n\n\nfour")).toBe("one\n  two\nthree\n\nfour");
  });

  test("a fragment is a div of its children", () => {
    const fragment = document.createDocumentFragment();
    fragment.append("plain ", Object.assign(document.createElement("b"), { textContent: "bold" }));
    expect(toMarkdownTree(fragment)).toEqual({ tag: "div", children: [{ text: "plain " }, { tag: "b", children: [{ text: "bold" }] }] });
    expect(markdownFromTree(null)).toBe("");
  });
});
