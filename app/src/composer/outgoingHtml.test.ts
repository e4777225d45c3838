// @vitest-environment jsdom
import { describe, expect, test } from "vitest";
import {
  codeBlockStyle,
  codeInnerStyle,
  emailCellStyle,
  highlightStyle,
  highlightToInlineHtml,
  inlineCodeBlockStyles,
  outgoingHtml,
  styleTablesAndTasks,
} from "./outgoingHtml";

const body = (html: string) => {
  const template = document.createElement("template");
  template.innerHTML = html;
  return template.content;
};

describe("code blocks", () => {
  test("a Python block goes out with the block style and its keywords coloured", () => {
    const html = outgoingHtml('<p>Run:</p><pre><code class="language-python">def f(x):\n    return x &lt; 2</code></pre>');
    const pre = body(html).querySelector("pre")!;
    expect(pre.getAttribute("style")).toBe(codeBlockStyle);
    const code = pre.querySelector("code")!;
    expect(code.getAttribute("style")).toBe(codeInnerStyle);
    expect(code.getAttribute("class")).toBeNull();
    expect(code.innerHTML).toContain('<span style="color:#cf222e">def</span>');
    expect(code.innerHTML).toContain('<span style="color:#cf222e">return</span>');
    expect(code.textContent).toBe("def f(x):\n    return x < 2");
    expect(html.startsWith("<p>Run:</p>")).toBe(true);
  });

  test.each([
    ["text", '<script>alert("x")</script> & if'],
    ["plaintext", "def f(): <b>"],
  ])("a block marked %s goes out escaped and uncoloured", (language, text) => {
    const escaped = text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
    const html = inlineCodeBlockStyles(`<pre><code class="language-${language}">${escaped}</code></pre>`);
    const code = body(html).querySelector("pre > code")!;
    expect(code.children).toHaveLength(0);
    expect(code.textContent).toBe(text);
  });

  test("a pre without code, and one with an unknown language, are detected", () => {
    const html = inlineCodeBlockStyles("<pre>SELECT name FROM users WHERE id = 1;</pre><pre><code class=\"x language-ini\">import os\nfor i in range(3):\n    print(i)</code></pre>");
    const [first, second] = Array.from(body(html).querySelectorAll("pre > code"));
    expect(first!.innerHTML).toContain("color:#cf222e");
    expect(first!.textContent).toBe("SELECT name FROM users WHERE id = 1;");
    expect(second!.innerHTML).toContain("color:#cf222e");
  });

  test("an alias of a registered grammar counts as that language", () => {
    expect(highlightToInlineHtml("const a = 1", "js")).toContain('<span style="color:#cf222e">const</span>');
  });

  test("HTML without a pre passes through as the same text", () => {
    const html = "<p>a  <b>b</b></p><p>c</p >";
    expect(outgoingHtml(html)).toBe(html);
  });

  test.each([
    [["hljs-keyword"], "color:#cf222e"],
    [["hljs-title", "function_"], "color:#8250df"],
    [["language-x", "hljs-string", "hljs-keyword"], "color:#0a3069"],
    [["hljs-section"], "color:#0550ae;font-weight:600"],
    [["hljs-strong"], "font-weight:600"],
    [["hljs-emphasis"], "font-style:italic"],
    [["hljs-deletion"], "color:#82071e;background-color:#ffebe9"],
    [["hljs-punctuation"], null],
  ])("highlightStyle of %j", (classes, style) => {
    expect(highlightStyle(classes)).toBe(style);
  });
});

describe("tables and task lists", () => {
  test("tables get borders and their cells the e-mail cell style", () => {
    const html = styleTablesAndTasks(
      '<table><colgroup><col style="min-width:25px"></colgroup><tbody><tr><th><p>Name</p></th><td><p>Ann</p><div><p>deep</p></div></td></tr></tbody></table>',
    );
    const doc = body(html);
    expect(doc.querySelector("table")!.getAttribute("style")).toBe("border-collapse:collapse;margin:8px 0");
    expect(doc.querySelector("th")!.getAttribute("style")).toBe(`${emailCellStyle};background:#f6f8fa;font-weight:600`);
    expect(doc.querySelector("td")!.getAttribute("style")).toBe(emailCellStyle);
    expect(doc.querySelector("th > p")!.getAttribute("style")).toBe("margin:0");
    expect(doc.querySelector("td > div > p")!.getAttribute("style")).toBeNull();
    expect(doc.querySelector("colgroup")).toBeNull();
  });

  test("a table inside a time-buttons block keeps its own styles", () => {
    const block =
      '<div data-time-buttons="" style="margin:12px 0"><table role="presentation" style="border-collapse:separate;width:100%"><tbody><tr>' +
      '<td style="border:1px solid #a19c96;padding:20px"><p data-title="" style="margin:0">Call</p></td></tr></tbody></table></div>';
    const html = styleTablesAndTasks(block + "<table><tbody><tr><td>x</td></tr></tbody></table>");
    const [inside, outside] = Array.from(body(html).querySelectorAll("table"));
    expect(inside!.getAttribute("style")).toBe("border-collapse:separate;width:100%");
    expect(inside!.querySelector("td")!.getAttribute("style")).toBe("border:1px solid #a19c96;padding:20px");
    expect(inside!.querySelector("p")!.getAttribute("style")).toBe("margin:0");
    expect(outside!.getAttribute("style")).toBe("border-collapse:collapse;margin:8px 0");
  });

  test("a task list goes out as ☑ and ☐ without bullets or check boxes", () => {
    const editorHtml =
      '<ul data-type="taskList">' +
      '<li data-checked="true" data-type="taskItem"><label><input type="checkbox" checked="checked"><span></span></label><div><p>Done <b>well</b></p></div></li>' +
      '<li data-checked="false" data-type="taskItem"><label><input type="checkbox"><span></span></label><div><p>Open</p></div></li>' +
      "</ul>";
    const html = outgoingHtml(editorHtml);
    const list = body(html).querySelector("ul")!;
    expect(list.getAttribute("style")).toBe("list-style:none;padding-left:0");
    expect(Array.from(list.children).map((li) => li.innerHTML)).toEqual(["☑ Done <b>well</b>", "☐ Open"]);
    expect(list.querySelector("input, label")).toBeNull();
  });

  test("HTML without a table or a task list passes through as the same text", () => {
    const html = "<ul><li><p>a</p></li></ul>";
    expect(styleTablesAndTasks(html)).toBe(html);
  });
});
