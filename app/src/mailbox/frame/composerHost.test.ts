// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { FakeSidecar } from "../../core/sidecar/fakeSidecar";
import type { PromptConfig } from "../../core/PromptDialog";

vi.mock("../../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../../core/sidecar/client")>();
  const { FakeSidecar } = await import("../../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const { sidecar: realSidecar } = await import("../../core/sidecar");
const sidecar = realSidecar as unknown as FakeSidecar;
const { Mailbox } = await import("../model/Mailbox");
const { ComposerHost, keptCompose, cutOffSendText, registerComposerHost, replyToNotice, openReplyComposer } = await import("./composerHost");
// Loaded ahead, so that a reply's answer is not held up by loading it under fake timers.
await import("../../reader/quoting");
type OutgoingMail = import("../../composer/Composer").OutgoingMail;

const mail = (extra: Partial<OutgoingMail> = {}): OutgoingMail => ({
  mode: "new",
  accountId: 1,
  to: "ann@example.com",
  cc: "",
  bcc: "",
  subject: "Plans",
  body: "Hello",
  html: "<p>Hello</p>",
  ...extra,
});

let asked: PromptConfig[];
// Every host made in a test goes with its screen at the end of it.
const hosts: InstanceType<typeof ComposerHost>[] = [];

function makeHost() {
  const box = new Mailbox({ canModify: true, canSend: true });
  box.begin();
  const host = new ComposerHost(box, { narrow: () => false, threadOpen: () => false, ask: (c) => asked.push(c) });
  host.start();
  hosts.push(host);
  return { box, host };
}

// What the composer would hand the host through its snapshot slot.
function writes(host: InstanceType<typeof ComposerHost>, snapshot: OutgoingMail | null, first?: OutgoingMail | null) {
  host.snapshotRef.current = () => snapshot;
  if (first !== undefined) host.opened(host.window!.openId, first);
}

const flush = async () => {
  for (let i = 0; i < 5; i++) await vi.advanceTimersByTimeAsync(0);
};

beforeEach(() => {
  vi.useFakeTimers();
  sidecar.reset();
  sidecar.setConn("connected");
  sidecar.answer({ "threads.list": () => [], "drafts.save": () => ({}), "mail.send": () => ({}), "thread.reply": () => ({}) });
  keptCompose.set({ comebacks: [], saves: [] });
  asked = [];
});

afterEach(() => {
  for (const host of hosts.splice(0)) host.end();
  vi.useRealTimers();
  expect(sidecar.unexpected).toEqual([]);
});

describe("opening", () => {
  test("the reply key twice asks twice; the second answer leaves the open reply as it is", async () => {
    sidecar.answer({
      "compose.draft": () => ({ messageId: "m1", accountId: 1, to: "bo@example.com", subject: "Re: x", quotedHtml: "<p>q</p>", inReplyTo: "<m1>" }),
    });
    const { host } = makeHost();
    host.openReplyComposer("reply", "t1");
    await flush();
    const first = host.window!;
    expect(first).toMatchObject({ mode: "reply", threadId: "t1", messageId: "m1", replyHeaders: { inReplyTo: "<m1>" } });
    expect(first.initial).toMatchObject({ to: "bo@example.com", quotedHtml: "<p>q</p>" });
    host.minimiseComposer();
    host.openReplyComposer("reply", "t1");
    await flush();
    expect(sidecar.callsOf("compose.draft")).toBe(2);
    expect(sidecar.calls[0]!.params).toEqual({ threadId: "t1", mode: "reply", withImages: false });
    expect(host.window!.openId).toBe(first.openId);
    expect(host.window!.size).toBe("min");
  });

  test("a rich quote with pasted pictures is used; the notice reply and callers holding the model reach the host", async () => {
    const picture = `data:image/png;base64,${"A".repeat(9000)}`;
    sidecar.answer({
      "compose.draft": () => ({ messageId: "m1", quotedHtml: "<p>plain</p>", quotedRich: { attribution: "On Mon, Ann wrote:", html: `<p>See <img src="${picture}"></p>` } }),
    });
    const { box, host } = makeHost();
    const unregister = registerComposerHost(box, host);
    openReplyComposer(box, "forward", "t1", "m1", true);
    await flush();
    expect(sidecar.calls[0]!.params).toEqual({ threadId: "t1", messageId: "m1", mode: "forward", withImages: false, asAttachment: true });
    expect(host.window!.initial!.quotedHtml).toBe(`<p></p><p>On Mon, Ann wrote:</p><blockquote><p>See <img src="${picture}"></p></blockquote>`);
    host.cancelComposer();
    replyToNotice(box, 2, { to: "tom@example.com", subject: "Your pick", body: "<p>See you <b>then</b></p>" });
    expect(host.window).toMatchObject({ mode: "new", initial: { accountId: 2, to: "tom@example.com", subject: "Your pick", html: "<p>See you <b>then</b></p>" } });
    unregister();
  });

  test("a failed answer shows its message and opens nothing", async () => {
    sidecar.answer({
      "compose.again": () => {
        throw new Error("this message no longer exists");
      },
    });
    const { box, host } = makeHost();
    host.openSendAgain("t1");
    await flush();
    expect(host.window).toBeNull();
    expect(box.notices.getState().error).toBe("this message no longer exists");
  });
});

describe("drafts", () => {
  test.each<[string, Partial<OutgoingMail>, boolean]>([
    ["nothing changed", {}, false],
    ["white space only", { to: " ann@example.com " }, false],
    ["only formatting", { html: "<p><strong>Hello</strong></p>" }, true],
    ["a file swapped", { attachments: [{ attachmentId: "local:2", filename: "a.pdf", mimeType: "x", size: 3, data: "AA==" }] }, true],
  ])("a stored draft closed with %s: saved %s", async (_, change, saved) => {
    const { box, host } = makeHost();
    const draft = { messageId: "d1", accountId: 1, threadId: "t9" };
    const opened = mail({ attachments: [{ attachmentId: "a1", filename: "a.pdf", mimeType: "x", size: 3 }] });
    host.openComposer({ mode: "new", draft });
    writes(host, { ...opened, ...change }, opened);
    host.closeComposer();
    expect(host.window).toBeNull();
    expect(box.notices.getState().toast?.text ?? null).toBe(saved ? "Saved to Drafts" : null);
    await vi.advanceTimersByTimeAsync(5000);
    expect(sidecar.callsOf("drafts.save")).toBe(saved ? 1 : 0);
    if (saved) expect(sidecar.calls.find((c) => c.method === "drafts.save")!.params).toMatchObject({ draftOf: "d1", threadId: "t9" });
  });

  test("an empty composer keeps nothing; a forward with text is asked about and never saved", async () => {
    const { box, host } = makeHost();
    host.openComposer({ mode: "new" });
    writes(host, null);
    host.closeComposer();
    expect(box.notices.getState().toast).toBeNull();
    host.openComposer({ mode: "forward", threadId: "t1", messageId: "m1" });
    writes(host, mail({ mode: "forward" }));
    host.closeComposer();
    expect(host.window).not.toBeNull();
    expect(asked.map((a) => a.title)).toEqual(["Discard this forward?"]);
    asked[0]!.onConfirm("", "");
    expect(host.window).toBeNull();
    // "Cancel" drops it as it says.
    host.openComposer({ mode: "again", threadId: "t1", messageId: "m1" });
    writes(host, mail({ mode: "again" }));
    host.cancelComposer();
    expect(host.window).toBeNull();
    expect(asked).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(6000);
    expect(sidecar.callsOf("drafts.save")).toBe(0);
  });

  test("Discard on the toast drops the waiting save; of a stored draft it deletes the draft", async () => {
    sidecar.answer({ "drafts.delete": () => null });
    const { box, host } = makeHost();
    host.openComposer({ mode: "new" });
    writes(host, mail());
    host.closeComposer();
    await vi.advanceTimersByTimeAsync(4000);
    box.notices.getState().toast!.action!.run();
    expect(box.notices.getState().toast?.text).toBe("Draft discarded");
    host.openComposer({ mode: "new", draft: { messageId: "d1", accountId: 2 } });
    writes(host, mail({ subject: "Changed" }), mail());
    host.closeComposer();
    box.notices.getState().toast!.action!.run();
    await vi.advanceTimersByTimeAsync(6000);
    expect(sidecar.callsOf("drafts.save")).toBe(0);
    expect(sidecar.calls.find((c) => c.method === "drafts.delete")?.params).toEqual({ messageId: "d1", accountId: 2 });
  });

  test("the composer's discard keeps no draft; of a stored draft it deletes the draft, then says so", async () => {
    sidecar.answer({ "drafts.delete": () => null });
    const { box, host } = makeHost();
    host.openComposer({ mode: "new" });
    writes(host, mail());
    host.discardComposer();
    expect(host.window).toBeNull();
    expect(box.notices.getState().toast).toBeNull();
    host.openComposer({ mode: "new", draft: { messageId: "d7", accountId: 1 } });
    writes(host, mail());
    host.discardComposer();
    expect(box.notices.getState().toast).toBeNull();
    await flush();
    expect(sidecar.calls.find((c) => c.method === "drafts.delete")?.params).toEqual({ messageId: "d7", accountId: 1 });
    expect(box.notices.getState().toast?.text).toBe("Draft discarded");
    await vi.advanceTimersByTimeAsync(6000);
    expect(sidecar.callsOf("drafts.save")).toBe(0);
  });

  test("two closes within 5 s: the first draft is saved when the second closes; files waiting for a link stay out", async () => {
    const { box, host } = makeHost();
    host.openComposer({ mode: "new" });
    writes(host, mail({ subject: "One" }));
    host.closeComposer();
    await vi.advanceTimersByTimeAsync(2000);
    host.openComposer({ mode: "new" });
    writes(
      host,
      mail({ subject: "Two", attachments: [{ attachmentId: "local:1", filename: "film.mov", mimeType: "x", size: 9, share: { state: "needed" } }] }),
    );
    host.closeComposer();
    expect(sidecar.calls.filter((c) => c.method === "drafts.save").map((c) => c.params?.subject)).toEqual(["One"]);
    expect(box.notices.getState().toast?.text).toBe("Saved to Drafts without film.mov (not yet shared)");
    await vi.advanceTimersByTimeAsync(5000);
    const saves = sidecar.calls.filter((c) => c.method === "drafts.save");
    expect(saves.map((c) => c.params?.subject)).toEqual(["One", "Two"]);
    expect(saves[1]!.params?.attachments).toBeUndefined();
  });

  test("a failed save comes back in a composer once the open one closes", async () => {
    sidecar.answer({
      "drafts.save": () => {
        throw new Error("the disk is full");
      },
    });
    const { host } = makeHost();
    host.openComposer({ mode: "new" });
    writes(host, mail({ subject: "Kept" }));
    host.closeComposer();
    host.openComposer({ mode: "new" });
    writes(host, null);
    await vi.advanceTimersByTimeAsync(5000);
    await flush();
    expect(host.window!.initial?.subject).toBeUndefined();
    host.closeComposer();
    expect(host.window).toMatchObject({ mode: "new", noSignature: true, notice: "Draft not saved: the disk is full" });
    expect(host.window!.initial).toMatchObject({ subject: "Kept", html: "<p>Hello</p>" });
  });
});

describe("sending", () => {
  test("the countdown shows 12 seconds, then one less each second; the call goes out when it would reach 0", async () => {
    const { host } = makeHost();
    host.openComposer({ mode: "reply", threadId: "t1", messageId: "m1" });
    host.sendWithCountdown(mail({ mode: "reply" }));
    expect(host.window).toBeNull();
    const seen: number[] = [];
    for (let i = 0; i < 12; i++) {
      seen.push(host.store.getState().countdown!.seconds);
      await vi.advanceTimersByTimeAsync(999);
      expect(sidecar.callsOf("thread.reply")).toBe(0);
      await vi.advanceTimersByTimeAsync(1);
    }
    expect(seen).toEqual([12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1]);
    expect(host.store.getState().countdown).toBeNull();
    expect(sidecar.calls.find((c) => c.method === "thread.reply")!.params).toMatchObject({ threadId: "t1", messageId: "m1", to: "ann@example.com" });
    await flush();
    expect(host.store.getState().sendCounter).toBe(1);
  });

  test("a second send makes the first go out at once; only the second can be undone, without a second signature", async () => {
    const { host } = makeHost();
    host.openComposer({ mode: "new" });
    host.sendWithCountdown(mail({ subject: "First" }));
    await vi.advanceTimersByTimeAsync(3000);
    host.openComposer({ mode: "reply", threadId: "t1", messageId: "m1" });
    host.sendWithCountdown(mail({ mode: "reply", subject: "Second", html: '<p>Hi</p><div data-signature=""><p>Maya</p></div>' }));
    expect(sidecar.calls.filter((c) => c.method === "mail.send").map((c) => c.params?.subject)).toEqual(["First"]);
    expect(host.store.getState().countdown).toEqual({ label: "reply", seconds: 12 });
    host.undoSend();
    expect(host.store.getState().countdown).toBeNull();
    expect(host.window).toMatchObject({ mode: "reply", threadId: "t1", messageId: "m1", noSignature: true });
    expect(host.window!.initial?.html).toBe('<p>Hi</p><div data-signature=""><p>Maya</p></div>');
    await vi.advanceTimersByTimeAsync(20_000);
    expect(sidecar.callsOf("thread.reply")).toBe(0);
  });

  test.each([
    ["refused", new Error("this account may not send mail"), "Not sent: this account may not send mail"],
    ["cut off by a dropped connection", new Error("sidecar disconnected"), cutOffSendText],
  ])("a send %s comes back in the composer with the reason", async (_, error, notice) => {
    sidecar.answer({
      "mail.send": () => {
        throw error;
      },
    });
    const { host } = makeHost();
    host.openComposer({ mode: "new" });
    host.sendWithCountdown(mail());
    await vi.advanceTimersByTimeAsync(12_000);
    await flush();
    expect(host.window).toMatchObject({ mode: "new", notice, noSignature: true });
    expect(host.window!.initial).toMatchObject({ to: "ann@example.com", subject: "Plans", html: "<p>Hello</p>" });
    expect(host.store.getState().sendCounter).toBe(0);
  });

  test("when the screen goes during a countdown nothing is sent; the next screen brings the message and the open draft back", async () => {
    const { host } = makeHost();
    host.openComposer({ mode: "new" });
    host.sendWithCountdown(mail({ subject: "Counting" }));
    host.openComposer({ mode: "new" });
    writes(host, mail({ subject: "Open" }));
    host.end();
    sidecar.setConn("waiting-sidecar");
    await vi.advanceTimersByTimeAsync(30_000);
    expect(sidecar.callsOf("mail.send")).toBe(0);
    expect(sidecar.callsOf("drafts.save")).toBe(0);

    sidecar.setConn("connected");
    const { host: next } = makeHost();
    expect(next.window).toMatchObject({ noSignature: true, initial: { subject: "Open" } });
    next.snapshotRef.current = () => null;
    next.closeComposer();
    expect(next.window).toMatchObject({ noSignature: true, initial: { subject: "Counting" } });
    expect(sidecar.callsOf("mail.send")).toBe(0);
  });

  test("a draft save waiting when the screen goes runs once the next screen is there", async () => {
    const { host } = makeHost();
    host.openComposer({ mode: "new" });
    writes(host, mail({ subject: "Waiting" }));
    host.closeComposer();
    host.end();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(sidecar.callsOf("drafts.save")).toBe(0);
    makeHost();
    expect(sidecar.calls.filter((c) => c.method === "drafts.save").map((c) => c.params?.subject)).toEqual(["Waiting"]);
  });
});
