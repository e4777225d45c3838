// @vitest-environment jsdom
import { describe, expect, test } from "vitest";
import { hasRemoteImages, sanitizeEmailHtml } from "./sanitize";
import { remoteImagesCases, sanitizeCases } from "./testdata/sanitizeCases";

describe("sanitizeEmailHtml", () => {
  test.each(sanitizeCases)("$name", ({ input, output }) => {
    expect(sanitizeEmailHtml(input)).toBe(output);
  });

  test("a removed link keeps its text", () => {
    const doc = new DOMParser().parseFromString(sanitizeEmailHtml('<a href="javascript:x()">Read <b>more</b></a>'), "text/html");
    expect(doc.body.textContent).toBe("Read more");
    expect(doc.querySelector("a")?.hasAttribute("href")).toBe(false);
  });
});

describe("hasRemoteImages", () => {
  test.each(remoteImagesCases)("$name", ({ html, remote }) => {
    expect(hasRemoteImages(html)).toBe(remote);
  });

  test("reads the sanitiser's own output", () => {
    expect(hasRemoteImages(sanitizeEmailHtml('<p>x</p><img src="https://example.com/a.png">'))).toBe(true);
    expect(hasRemoteImages(sanitizeEmailHtml('<img src="//example.com/a.png">'))).toBe(false);
  });
});
