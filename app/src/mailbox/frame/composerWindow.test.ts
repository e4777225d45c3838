// @vitest-environment node
import { describe, expect, test } from "vitest";
import type { OutgoingMail } from "../../composer/Composer";
import { dragPreview, dragZone } from "./composerDrag";
import {
  comebackOf,
  draftSaveOf,
  draftUnchanged,
  keepsOpen,
  openedComposer,
  placedComposer,
  sendCallOf,
  type ComposeRequest,
  type ComposerWindow,
} from "./composerWindow";

const win = (request: ComposeRequest): ComposerWindow => openedComposer(null, request);
const draft = { messageId: "d1", accountId: 1, threadId: "t9", inReplyTo: "<a@x>", references: "<r@x> <a@x>" };

const mail = (extra: Partial<OutgoingMail> = {}): OutgoingMail => ({
  mode: "new",
  accountId: 2,
  to: "ann@example.com",
  cc: "",
  bcc: "",
  subject: "Hi",
  body: "Hello",
  html: "<p>Hello</p>",
  ...extra,
});

describe("the composer window", () => {
  test.each<[string, ComposeRequest | null, ComposeRequest, boolean]>([
    ["nothing open", null, { mode: "reply", threadId: "t" }, false],
    ["the same reply", { mode: "reply", threadId: "t" }, { mode: "reply", threadId: "t" }, true],
    ["a reply to another message", { mode: "reply", threadId: "t", messageId: "m1" }, { mode: "reply", threadId: "t", messageId: "m2" }, false],
    ["reply all after reply", { mode: "reply", threadId: "t" }, { mode: "replyAll", threadId: "t" }, false],
    ["two new messages", { mode: "new" }, { mode: "new" }, false],
    ["the same draft", { mode: "new", draft }, { mode: "new", draft }, true],
    ["another draft", { mode: "new", draft }, { mode: "new", draft: { ...draft, messageId: "d2" } }, false],
    ["a reply over a draft", { mode: "reply", threadId: "t", draft }, { mode: "reply", threadId: "t" }, false],
  ])("%s: kept open %s", (_, open, request, kept) => {
    expect(keepsOpen(open ? win(open) : null, request)).toBe(kept);
  });

  test("a stored draft is unchanged only with the same fields (white space folded), HTML and attachment ids", () => {
    const first = mail({ to: "ann@example.com,  bo@example.com", attachments: [{ attachmentId: "a1", filename: "x", mimeType: "", size: 1 }] });
    expect(draftUnchanged(first, { ...first, to: " ann@example.com, bo@example.com " })).toBe(true);
    expect(draftUnchanged(first, { ...first, html: "<p><strong>Hello</strong></p>" })).toBe(false);
    expect(draftUnchanged(first, { ...first, attachments: [{ attachmentId: "a2", filename: "x", mimeType: "", size: 1 }] })).toBe(false);
    expect(draftUnchanged(first, { ...first, subject: "Hi!" })).toBe(false);
    expect(draftUnchanged(null, first)).toBe(false);
  });

  test("a draft keeps the draft's reply headers and thread, else those of the reply; files waiting for a link stay out", () => {
    const snapshot = mail({
      attachments: [
        { attachmentId: "local:1", filename: "a.txt", mimeType: "text/plain", size: 2, data: "AA==" },
        { attachmentId: "local:2", filename: "film.mov", mimeType: "video/quicktime", size: 9, share: { state: "needed" } },
      ],
    });
    const ofDraft = draftSaveOf(win({ mode: "new", draft }), snapshot);
    expect(ofDraft.params).toMatchObject({ accountId: 2, draftOf: "d1", threadId: "t9", inReplyTo: "<a@x>", references: "<r@x> <a@x>" });
    expect(ofDraft.params.attachments?.map((a) => a.attachmentId)).toEqual(["local:1"]);
    expect(ofDraft.leftOut).toEqual(["film.mov"]);
    const ofReply = draftSaveOf(win({ mode: "reply", threadId: "t1", replyHeaders: { inReplyTo: "<m@x>" } }), mail({ mode: "reply" }));
    expect(ofReply.params).toMatchObject({ threadId: "t1", inReplyTo: "<m@x>", draftOf: undefined });
    expect(draftSaveOf(win({ mode: "new", threadId: "t1" }), mail()).params.threadId).toBeUndefined();
  });

  test.each<[ComposeRequest, string, Record<string, unknown>]>([
    [{ mode: "new", draft }, "mail.send", { accountId: 2, draftOf: "d1", threadId: "t9", inReplyTo: "<a@x>" }],
    [{ mode: "new" }, "mail.send", { accountId: 2, draftOf: undefined, threadId: undefined }],
    [{ mode: "reply", threadId: "t1", messageId: "m1" }, "thread.reply", { threadId: "t1", messageId: "m1" }],
    [{ mode: "replyAll", threadId: "t1", messageId: "m1" }, "thread.reply", { threadId: "t1", messageId: "m1" }],
    [{ mode: "forward", threadId: "t1", messageId: "m1" }, "mail.forward", { messageId: "m1" }],
    [{ mode: "again", threadId: "t1", messageId: "m1" }, "mail.forward", { messageId: "m1" }],
  ])("%j is sent with %s", (request, method, params) => {
    const call = sendCallOf(request, mail({ attachments: [{ attachmentId: "a", filename: "f", mimeType: "x", size: 1, share: undefined }] }));
    expect(call.method).toBe(method);
    expect(call.params).toMatchObject({ ...params, to: "ann@example.com", subject: "Hi", html: "<p>Hello</p>" });
    // Only a new message names its account; only a reply its thread.
    expect("accountId" in call.params).toBe(method === "mail.send");
    expect("threadId" in call.params).toBe(method !== "mail.forward");
    expect(call.params.attachments).toEqual([{ attachmentId: "a", filename: "f", mimeType: "x", size: 1, data: undefined }]);
  });

  test("a message comes back as it was written, without a second signature", () => {
    const back = comebackOf({ mode: "reply", threadId: "t", messageId: "m", replyHeaders: { inReplyTo: "<m>" } }, mail(), "Not sent: x");
    expect(back).toEqual({
      noSignature: true,
      mode: "reply",
      threadId: "t",
      messageId: "m",
      draft: undefined,
      replyHeaders: { inReplyTo: "<m>" },
      initial: { accountId: 2, to: "ann@example.com", cc: "", bcc: "", subject: "Hi", body: "Hello", html: "<p>Hello</p>", attachments: undefined },
      notice: "Not sent: x",
    });
  });

  test("dragging the header: zones of the work area, their previews and what a release does", () => {
    const area = { left: 200, top: 50, right: 1200, bottom: 750 };
    expect(dragZone(1000, 700, area)).toBe("min");
    expect(dragZone(899, 700, area)).toBe("beside");
    expect(dragZone(1000, 589, area)).toBe("beside");
    expect(dragZone(700, 300, area)).toBe("fill");
    const screen = { width: 1280, height: 800 };
    expect(dragPreview("min", area, screen, false, 0.5)).toEqual({ box: { left: 976, top: 740, right: 1264, bottom: 784 }, label: "Minimize" });
    expect(dragPreview("fill", area, screen, true, 0.5).box).toEqual({ left: 208, top: 58, right: 1192, bottom: 742 });
    expect(dragPreview("beside", area, screen, true, 0.4)).toEqual({ box: { left: 808, top: 58, right: 1192, bottom: 742 }, label: "Beside the email" });
    expect(dragPreview("beside", area, screen, false, 0.4).label).toBe("Beside the list");
    const w = win({ mode: "new" });
    expect(placedComposer(w, "beside", false).size).toBe("half");
    expect(placedComposer({ ...w, size: "half" }, "fill", false).size).toBe("full");
    expect(placedComposer(w, "fill", true)).toMatchObject({ over: true, size: "full" });
    expect(placedComposer({ ...w, over: true }, "beside", true).over).toBe(false);
    expect(placedComposer({ ...w, size: "half" }, "min", false, "Plans")).toMatchObject({ size: "min", restoreSize: "half", minTitle: "Plans" });
  });
});
