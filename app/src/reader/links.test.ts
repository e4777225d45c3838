// @vitest-environment jsdom
import { afterEach, describe, expect, test, vi } from "vitest";
import { installFakeShell } from "../core/shell/fakeShell";
import { cleanLinksInHtml, cleanTrackingUrl, isTrackingParameter } from "./linkCleaning";
import { interceptLinkClicks, openExternalLink, safeLinkUrl } from "./links";
import { imageLinkHost, openImageEvent, parseImageLink, wrapImagesInZoomLinks, zoomLink } from "./zoomLinks";

afterEach(() => {
  document.body.innerHTML = "";
});

describe("safeLinkUrl", () => {
  test.each([
    ["  https://example.com/a  ", "https://example.com/a"],
    ["HTTP://example.com", "HTTP://example.com"],
    ["mailto:ada@example.com", "mailto:ada@example.com"],
    ["ftp://example.com/file", null],
    ["javascript:alert(1)", null],
    [" data:text/html,x", null],
    ["/relative", null],
    ["", null],
    [null, null],
  ])("%j → %j", (text, safe) => {
    expect(safeLinkUrl(text)).toBe(safe);
  });
});

describe("openExternalLink", () => {
  test("outside the shell: a new browsing context without opener or referrer", () => {
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    openExternalLink(" https://example.com/ ");
    openExternalLink("javascript:alert(1)");
    expect(open.mock.calls).toEqual([["https://example.com/", "_blank", "noopener,noreferrer"]]);
  });

  test("inside the shell: the page navigates, so the shell's guard opens it outside", () => {
    const shell = installFakeShell({});
    const assign = vi.fn();
    const realLocation = window.location;
    Object.defineProperty(window, "location", { value: { ...realLocation, assign }, configurable: true });
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    try {
      openExternalLink("mailto:ada@example.com");
      openExternalLink("ftp://example.com");
      expect(assign.mock.calls).toEqual([["mailto:ada@example.com"]]);
      expect(open).not.toHaveBeenCalled();
    } finally {
      Object.defineProperty(window, "location", { value: realLocation, configurable: true });
      shell.remove();
    }
  });
});

describe("interceptLinkClicks", () => {
  function frameDocument(html: string): Document {
    const doc = document.implementation.createHTMLDocument("");
    doc.body.innerHTML = html;
    return doc;
  }
  const click = (el: Element) => {
    const event = new MouseEvent("click", { bubbles: true, cancelable: true });
    el.dispatchEvent(event);
    return event;
  };

  test("a picture inside a sender's link follows the link, not the viewer", () => {
    const html = wrapImagesInZoomLinks('<a href="https://shop.example/"><img src="cid:a"></a><img src="cid:b">', "m1", false);
    const doc = frameDocument(html);
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    const viewer = vi.fn();
    window.addEventListener(openImageEvent, viewer);
    const stop = interceptLinkClicks(doc);
    const [inLink, zoomed] = Array.from(doc.querySelectorAll("img"));
    expect(click(inLink!).defaultPrevented).toBe(true);
    expect(open.mock.calls).toEqual([["https://shop.example/", "_blank", "noopener,noreferrer"]]);
    expect(click(zoomed!).defaultPrevented).toBe(true);
    expect(viewer).toHaveBeenCalledTimes(1);
    expect((viewer.mock.calls[0]![0] as CustomEvent).detail).toEqual({ messageId: "m1", index: 0 });
    window.removeEventListener(openImageEvent, viewer);
    stop();
    expect(click(zoomed!).defaultPrevented).toBe(false);
  });

  test("a link with an unsafe address does nothing and the frame does not navigate", () => {
    const doc = frameDocument('<a href="javascript:alert(1)"><span>x</span></a><a href="#top">y</a><p>z</p>');
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    interceptLinkClicks(doc.body);
    expect(click(doc.querySelector("span")!).defaultPrevented).toBe(true);
    expect(click(doc.querySelectorAll("a")[1]!).defaultPrevented).toBe(true);
    expect(click(doc.querySelector("p")!).defaultPrevented).toBe(false);
    expect(open).not.toHaveBeenCalled();
  });
});

describe("isTrackingParameter", () => {
  test.each([
    ["utm_source", true],
    ["UTM_Source", true],
    ["utm%5Fsource", true],
    ["utm_anything", true],
    ["fbclid", true],
    ["__hsfp", true],
    ["oly_enc_id", true],
    ["mc%5Fcid", true],
    ["bad%zzutm", false],
    ["utm", false],
    ["id", false],
    ["gclidx", false],
  ])("%s → %s", (name, tracking) => {
    expect(isTrackingParameter(name)).toBe(tracking);
  });
});

describe("cleanTrackingUrl", () => {
  test.each([
    ["https://example.com/a?utm_source=a", "https://example.com/a"],
    ["https://example.com/a?id=5&utm_medium=mail#part", "https://example.com/a?id=5#part"],
    ["https://example.com/a?UTM_Source=x&utm%5Fsource=y&k=1", "https://example.com/a?k=1"],
    ["https://example.com/a?a=1&&b=2", "https://example.com/a?a=1&&b=2"],
    ["https://example.com/a?a=1&&utm_source=2", "https://example.com/a?a=1"],
    ["https://example.com/a?fbclid=x#", "https://example.com/a#"],
    ["https://example.com/a?q=a+b&gclid=1&x", "https://example.com/a?q=a+b&x"],
    ["https://example.com/a?", "https://example.com/a?"],
    ["https://example.com/a#x?utm_source=y", "https://example.com/a#x"],
    ["HTTPS://EXAMPLE.COM/?utm_campaign=z", "HTTPS://EXAMPLE.COM/"],
    ["https://click.example.com/utm_source=a/b", "https://click.example.com/utm_source=a/b"],
    ["mailto:ada@example.com?subject=Hi&utm_source=news", "mailto:ada@example.com?subject=Hi&utm_source=news"],
    ["/path?utm_source=a", "/path?utm_source=a"],
  ])("%s → %s", (url, cleaned) => {
    expect(cleanTrackingUrl(url)).toBe(cleaned);
  });
});

describe("cleanLinksInHtml", () => {
  test("cleans link addresses only", () => {
    const html =
      '<a href="https://example.com/story?utm_source=news&amp;utm_medium=email&amp;id=7">Read</a> ' +
      '<img src="https://example.com/a.png?utm_source=news"> utm_source=text ' +
      '<a href="mailto:ada@example.com?utm_source=x">mail</a>';
    expect(cleanLinksInHtml(html)).toBe(
      '<a href="https://example.com/story?id=7">Read</a> ' +
        '<img src="https://example.com/a.png?utm_source=news"> utm_source=text ' +
        '<a href="mailto:ada@example.com?utm_source=x">mail</a>',
    );
  });

  test("a link kept with a leading space, which browsers skip, is cleaned and keeps the space", () => {
    expect(cleanLinksInHtml('<a href=" https://example.com/?utm_source=a&amp;id=1">x</a>')).toBe(
      '<a href=" https://example.com/?id=1">x</a>',
    );
  });

  test.each([
    ["no hint", '<a  href="https://example.com/?id=1">x</a>'],
    ["a hint but no link changes", '<a  href="mailto:a@b.c?utm_source=x">x</a><img src="https://e.com/?utm_source=1">'],
    ["empty", ""],
  ])("%s: the text comes back unchanged", (_, html) => {
    expect(cleanLinksInHtml(html)).toBe(html);
  });
});

describe("zoom links", () => {
  test("the host lies under the reserved top-level domain", () => {
    expect(imageLinkHost.endsWith(".invalid")).toBe(true);
  });

  test("with remote pictures blocked, one inline and two remote pictures give one zoom link, index 0", () => {
    const html = '<p><img src="https://example.com/a.png"><img src="CID:logo"><img src="http://example.com/b.png"></p>';
    const out = wrapImagesInZoomLinks(html, "m1", false);
    const doc = new DOMParser().parseFromString(out, "text/html");
    const links = doc.querySelectorAll("a");
    expect(links).toHaveLength(1);
    expect(links[0]!.getAttribute("href")).toBe(`https://${imageLinkHost}/m1/0`);
    expect(links[0]!.getAttribute("style")).toBe("cursor:zoom-in");
    expect(links[0]!.querySelector("img")!.getAttribute("data-zoom-index")).toBe("0");
    expect(links[0]!.querySelector("img")!.getAttribute("src")).toBe("CID:logo");
  });

  test("with remote pictures shown every picture outside a link is counted in order", () => {
    const html =
      '<style>img{border:0}</style><img src="data:image/png;base64,AA"><a href="https://x.example/"><img src="cid:in-link"></a><img src="https://e.com/a.png"><img src="/rel.png"><img>';
    const out = wrapImagesInZoomLinks(html, "m1", true);
    expect(out).toBe(
      "<style>img{border:0}</style>" +
        `<a href="https://${imageLinkHost}/m1/0" style="cursor:zoom-in"><img src="data:image/png;base64,AA" data-zoom-index="0"></a>` +
        '<a href="https://x.example/"><img src="cid:in-link"></a>' +
        `<a href="https://${imageLinkHost}/m1/1" style="cursor:zoom-in"><img src="https://e.com/a.png" data-zoom-index="1"></a>` +
        '<img src="/rel.png"><img>',
    );
  });

  test.each([
    ["no pictures", "<p>hi</p>"],
    ["only remote pictures, blocked", '<p> <img src="https://e.com/a.png"></p>'],
    ["only pictures in links", '<a href="https://e.com/"><img src="cid:x"></a>'],
  ])("%s: the text comes back unchanged", (_, html) => {
    expect(wrapImagesInZoomLinks(html, "m1", false)).toBe(html);
  });

  test("a picture number written by the sender is dropped, so only wrapped pictures carry one", () => {
    const html =
      '<a href="https://shop.example/"><img data-zoom-index="0" src="https://tracker.example/p.gif"></a><img src="cid:logo">';
    const doc = new DOMParser().parseFromString(wrapImagesInZoomLinks(html, "m1", false), "text/html");
    const numbered = Array.from(doc.querySelectorAll("[data-zoom-index]"));
    expect(numbered.map((img) => img.getAttribute("src"))).toEqual(["cid:logo"]);
    const onlyPlanted = '<a href="https://shop.example/"><img data-zoom-index="3" src="https://tracker.example/p.gif"></a>';
    expect(wrapImagesInZoomLinks(onlyPlanted, "m1", false)).not.toContain("data-zoom-index");
  });

  test("a message id with a slash is encoded and comes back whole", () => {
    const id = "<a/b c%d@example.com>";
    const link = zoomLink(id, 12);
    expect(link).toBe(`https://${imageLinkHost}/%3Ca%2Fb%20c%25d%40example.com%3E/12`);
    expect(parseImageLink(link)).toEqual({ messageId: id, index: 12 });
    expect(parseImageLink(new URL(link).pathname)).toEqual({ messageId: id, index: 12 });
  });

  test.each([
    [`https://${imageLinkHost}/m1/x`, null],
    [`https://other.example/m1/0`, null],
    [`https://${imageLinkHost}.example.com/m1/0`, null],
    [`HTTPS://IMAGES.QUILLPOST.INVALID/m1/3`, { messageId: "m1", index: 3 }],
    [`https://${imageLinkHost}/m1/3?x=1#y`, { messageId: "m1", index: 3 }],
    ["/m1/0", { messageId: "m1", index: 0 }],
    ["/m1/0/", null],
    ["//0", null],
    ["m1/0", null],
    ["/%E0%A4%A/0", null],
    ["https://[bad/m1/0", null],
    ["", null],
    [null, null],
  ])("parseImageLink(%j) → %j", (text, target) => {
    expect(parseImageLink(text)).toEqual(target);
  });
});
