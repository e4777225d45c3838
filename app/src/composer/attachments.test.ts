// @vitest-environment node
import { describe, expect, test } from "vitest";
import { attachmentLimit, filesToShare, formatFileSize, sharedLinkHtml, type OutgoingAttachment } from "./attachments";

const mib = 1024 * 1024;

describe("attachments", () => {
  test.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1536, "2 KB"],
    [mib - 1, "1024 KB"],
    [mib, "1.0 MB"],
    [30 * mib, "30.0 MB"],
  ])("formatFileSize(%i) is %s", (bytes, text) => expect(formatFileSize(bytes)).toBe(text));

  test.each([
    ["gmail", 25 * mib, "Gmail"],
    ["icloud", 20 * mib, "iCloud"],
    ["outlook", 20 * mib, "Outlook"],
    ["imap", 20 * mib, "Your mail server"],
    [undefined, 20 * mib, "Your mail server"],
  ])("the limit of %s is %i (%s)", (provider, bytes, name) => expect(attachmentLimit(provider)).toEqual({ bytes, name }));

  const file = (id: string, size: number, extra: Partial<OutgoingAttachment> = {}): OutgoingAttachment => ({
    attachmentId: id,
    filename: `${id}.bin`,
    mimeType: "application/octet-stream",
    size,
    data: "AA==",
    ...extra,
  });

  test("sharing to fit takes the largest shareable files first, equal sizes in list order, until within the limit", () => {
    const limit = 20 * mib;
    expect(filesToShare([file("a", 15 * mib), file("b", 15 * mib)], () => true, limit)).toEqual(["a"]);
    expect(filesToShare([file("a", 5 * mib), file("b", 12 * mib), file("c", 12 * mib)], () => true, limit)).toEqual(["b"]);
    // A forwarded attachment counts but cannot be shared; a file waiting for a link does not count.
    const list = [file("fwd", 18 * mib), file("x", 4 * mib), file("y", 1 * mib), file("big", 30 * mib, { data: undefined, share: { state: "needed" } })];
    expect(filesToShare(list, (id) => id !== "fwd", limit)).toEqual(["x"]);
    expect(filesToShare([file("a", mib)], () => true, limit)).toEqual([]);
  });

  test("the link line escapes what it takes from outside", () => {
    expect(sharedLinkHtml('https://x.example/s/1?a=1&b="2"', "<a&b>.mov", 1536, "Drive & Co")).toBe(
      '<p><a href="https://x.example/s/1?a=1&amp;b=&quot;2&quot;">&lt;a&amp;b&gt;.mov</a> (2 KB, Drive &amp; Co)</p>',
    );
  });
});
