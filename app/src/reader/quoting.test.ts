// @vitest-environment jsdom
import { afterEach, describe, expect, test } from "vitest";
import { quoteImagesStore } from "../core/preferences";
import { quotableHtml, quoteImagesEnabled, setQuoteImages } from "./quoting";

const screenshot = "data:image/png;base64," + "A".repeat(9000);
const icon = "data:image/png;base64," + "A".repeat(200);

afterEach(() => {
  localStorage.clear();
  quoteImagesStore.reload();
});

describe("quote-images preference", () => {
  test("off unless 1 is stored", () => {
    expect(quoteImagesEnabled()).toBe(false);
    setQuoteImages(true);
    expect(localStorage.getItem("quillpost.quoteImages")).toBe("1");
    localStorage.setItem("quillpost.quoteImages", "yes");
    quoteImagesStore.reload();
    expect(quoteImagesEnabled()).toBe(false);
  });
});

describe("quotableHtml", () => {
  test("a remote picture and a small inline logo give no rich quote", () => {
    expect(quotableHtml("Ada wrote:", `<p>Hi</p><img src="https://example.com/a.png"><img src="${icon}">`)).toBeNull();
  });

  test("a pasted screenshot survives; the same picture in a signature does not", () => {
    const html = `<p>See this</p><p><img src="${screenshot}" alt="shot"></p><div class="gmail_signature"><img src="${screenshot}"></div>`;
    expect(quotableHtml("Ada wrote:", html)).toBe(
      `<p></p><p>Ada wrote:</p><blockquote><p>See this</p><p><img src="${screenshot}" alt="shot"></p><div class="gmail_signature"></div></blockquote>`,
    );
    expect(quotableHtml("x", `<div id="Signature"><img src="${screenshot}"></div>`)).toBeNull();
    expect(quotableHtml("x", `<table class="MsoSignatureBlock"><tr><td><img src="${screenshot}"></td></tr></table>`)).toBeNull();
  });

  test.each([
    ["both sides at most 100", 'width="100" height="80"', null],
    ["one side of 3 or less", 'width="600" height="3"', null],
    ["big enough", 'width="600" height="101"', "kept"],
    ["sizes that are not plain numbers count as absent", 'width="50%" height="20px"', "kept"],
  ])("%s", (_, size, kept) => {
    const html = `<img src="${screenshot}" ${size}>`;
    expect(quotableHtml("x", html) === null ? null : "kept").toBe(kept);
  });

  test("a small inline picture without sizes goes by its length; a picture in another case of data: goes", () => {
    expect(quotableHtml("x", `<img src="data:image/png;base64,${"A".repeat(7970)}">`)).toBeNull();
    expect(quotableHtml("x", `<img src="DATA:image/png;base64,${"A".repeat(9000)}">`)).toBeNull();
  });

  test("hidden parts go, tables become divs, and the attribution is shown literally", () => {
    const html =
      `<table><tbody><tr><td style="color:red">cell</td></tr></tbody></table><p hidden>secret</p>` +
      `<div style="DISPLAY: NONE">also secret</div><img src="${screenshot}">`;
    expect(quotableHtml('On <Mon> Tom & "Jerry" wrote:', html)).toBe(
      `<p></p><p>On &lt;Mon&gt; Tom &amp; "Jerry" wrote:</p><blockquote><div><div><div><div>cell</div></div></div></div><img src="${screenshot}"></blockquote>`,
    );
  });

  test("the quoted HTML is sanitised first", () => {
    const out = quotableHtml("x", `<img src="${screenshot}" onerror="alert(1)"><script>alert(2)</script>`);
    expect(out).not.toMatch(/onerror|script/);
  });
});
