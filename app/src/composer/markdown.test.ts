// @vitest-environment node
import { describe, expect, test } from "vitest";
import { looksLikeMarkdown, markdownPasteHtml, markdownToHtml } from "./markdown";

describe("looksLikeMarkdown", () => {
  test.each([
    ["# Title", true],
    ["###### Six", true],
    ["####### seven hashes", false],
    ["#hashtag", false],
    ["```\ncode\n```", true],
    ["~~~", true],
    ["intro\n| a | b |\n|---|:---:|\n| 1 | 2 |", true],
    ["---|---", true],
    ["|--|--|", false],
    ["> quoted", true],
    [">no space", false],
    ["* * *", true],
    ["-----", true],
    ["- a\n- b", true],
    ["1. one\n2) two", true],
    ["  + nested\n* star", true],
    ["- a", false],
    ["-a\n-b", false],
    ["**bold** alone", false],
    ["**bold**\nsecond line", true],
    ["__under__\nline", true],
    ["`code`\nline", true],
    ["~~gone~~\nline", true],
    ["see [the site](https://example.com)\nthanks", true],
    ["see [the site](https://exa mple.com)\nthanks", false],
    ["** split\nacross **", false],
    ["Plain words\non two lines", false],
    ["a * b * c\nd", false],
  ])("%j → %s", (text, expected) => {
    expect(looksLikeMarkdown(text)).toBe(expected);
  });
});

describe("the paste rule", () => {
  test.each([
    ["a Markdown list without HTML", "- a\n- b", "", false, true],
    ["with Shift held", "- a\n- b", "", true, false],
    ["from a page whose HTML has <strong>", "**a**\nb", "<p><STRONG>a</STRONG> b</p>", false, false],
    ["from a page with a heading", "# a", "<h2 class=x>a</h2>", false, false],
    ["from a page with only spans", "- a\n- b", "<span>- a</span><br><span>- b</span>", false, true],
    ["a <b> tag name that is a prefix only", "- a\n- b", "<br><body>", false, true],
    ["plain text that is not Markdown", "hello", "", false, false],
  ])("%s", (_case, plain, html, shift, converted) => {
    const result = markdownPasteHtml(plain, html, shift);
    expect(result !== null).toBe(converted);
  });
});

describe("markdownToHtml", () => {
  test.each([
    [
      "all items tasks",
      "- [ ] open\n- [x] done\n- [X] also done",
      '<ul data-type="taskList">\n<li data-type="taskItem" data-checked="false">\n<p>open</p>\n</li>\n' +
        '<li data-type="taskItem" data-checked="true">\n<p>done</p>\n</li>\n' +
        '<li data-type="taskItem" data-checked="true">\n<p>also done</p>\n</li>\n</ul>\n',
    ],
    ["one plain item among tasks", "- [ ] open\n- plain", "<ul>\n<li>[ ] open</li>\n<li>plain</li>\n</ul>\n"],
    ["an ordered list is left alone", "1. [ ] a\n2. [x] b", "<ol>\n<li>[ ] a</li>\n<li>[x] b</li>\n</ol>\n"],
    ["a marker without a space after it", "- [x]done\n- [ ] b", "<ul>\n<li>[x]done</li>\n<li>[ ] b</li>\n</ul>\n"],
    ["raw HTML arrives as text", "<img src=x onerror=alert(1)>\n\n- a", "<p>&lt;img src=x onerror=alert(1)&gt;</p>\n<ul>\n<li>a</li>\n</ul>\n"],
    ["a single line break is no <br>", "one\ntwo", "<p>one\ntwo</p>\n"],
    ["bare addresses become links", "see https://example.com", '<p>see <a href="https://example.com">https://example.com</a></p>\n'],
  ])("%s", (_case, text, html) => {
    expect(markdownToHtml(text)).toBe(html);
  });

  test("a nested task list marks only its own items", () => {
    const html = markdownToHtml("- [ ] outer\n  - inner plain\n- [x] second");
    expect(html.match(/data-type="taskItem"/g)).toHaveLength(2);
    expect(html).toContain("<li>inner plain</li>");
    expect(html.startsWith('<ul data-type="taskList">')).toBe(true);
    expect(html.match(/data-type="taskList"/g)).toHaveLength(1);
  });

  test("typographic replacements stay off and tables are on", () => {
    expect(markdownToHtml('"quotes" -- (c)')).toBe("<p>&quot;quotes&quot; -- (c)</p>\n");
    expect(markdownToHtml("| a |\n|---|\n| 1 |")).toContain("<td>1</td>");
  });
});
