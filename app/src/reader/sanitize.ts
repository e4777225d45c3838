// The first step of every shown or quoted mail body: active content and every
// address that leads anywhere but the web, a mail address or a message part go.
import createDOMPurify from "dompurify";

const urlAttributes = new Set([
  "href",
  "src",
  "xlink:href",
  "action",
  "formaction",
  "background",
  "poster",
  "cite",
  "longdesc",
  "ping",
]);

// Browsers skip these inside a scheme name, so "java\tscript:" must be read as "javascript:".
const ignoredInUrl = /[\u0000-\u0020\u00a0\u1680\u180e\u2000-\u2029\u205f\u3000]/g;
const acceptedUrl = /^(?:https?:|mailto:|cid:)/i;
const inlineImage = /^data:image\//i;

const doubleEscapedEntity = /&amp;(amp|lt|gt|quot|apos|nbsp|#\d+|#x[0-9a-f]+);/gi;

const purify = createDOMPurify(window);

purify.addHook("uponSanitizeAttribute", (node, data) => {
  if (!urlAttributes.has(data.attrName)) return;
  const original = node.getAttribute(data.attrName) ?? data.attrValue;
  const tested = original.replace(ignoredInUrl, "");
  if (acceptedUrl.test(tested)) {
    // The library trims values; a kept address stays exactly as the sender wrote it.
    data.attrValue = original;
  } else if (!(node.nodeName.toLowerCase() === "img" && data.attrName === "src" && inlineImage.test(tested))) {
    data.keepAttr = false;
  }
  // An inline picture keeps the trimmed value: the library accepts "data:" only at the very start.
});

const options = {
  FORBID_TAGS: ["script", "iframe", "object", "embed", "form", "base"],
  FORBID_ATTR: ["srcset"],
  // Without it a <style> at the very start lands in the parsed head and is lost.
  FORCE_BODY: true,
};

export function sanitizeEmailHtml(html: string | null | undefined): string {
  if (html == null || html.trim() === "") return "";
  const repaired = html.replace(doubleEscapedEntity, "&$1;");
  return purify.sanitize(repaired, options);
}

const remoteSrc = /\bsrc\b\s*=\s*["']?\s*https?:/i;
// A double quote inside a serialised style attribute is written "&quot;".
const remoteCssUrl = /url\(\s*(?:["']|&quot;)?\s*https?:/i;

// A textual test: true when the HTML asks for a picture over http or https.
export function hasRemoteImages(html: string): boolean {
  return remoteSrc.test(html) || remoteCssUrl.test(html);
}
