// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { FakeSidecar } from "../../core/sidecar/fakeSidecar";

vi.mock("../../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../../core/sidecar/client")>();
  const { FakeSidecar } = await import("../../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const { sidecar: realSidecar } = await import("../../core/sidecar");
const sidecar = realSidecar as unknown as FakeSidecar;
const { Mailbox } = await import("../model/Mailbox");
const { MailboxSync } = await import("../sync");
const { startMailbox } = await import("../screenLife");
const { changeView } = await import("../loading");
const { checkAllShown, select, toggleCheck } = await import("../selecting");
const removal = await import("./removal");
const { markChecked, markThread, pinThreads, starThreads } = await import("./marks");
const { undoLastChange } = await import("./undo");
const { tagThreads, untagThreads, muteThreads } = await import("./filing");
const { applyRules, blockSenderPrompt, newestRuleNamed } = await import("./rules");
const { setFollowUp, clearFollowUp } = await import("./followUps");
const { offerResort, runResort } = await import("./aiSorting");
const { reconnect } = await import("./accounts");
const { answerMount, settle, thread } = await import("../testFixtures");
type ThreadSummary = import("../api").ThreadSummary;
type MailboxType = import("../model/Mailbox").Mailbox;

let box: MailboxType;
let stop: (() => void) | undefined;

// An empty first inbox would start a full fetch; "keep" stands in.
async function mount(inbox: ThreadSummary[], more: Parameters<typeof answerMount>[2] = {}) {
  answerMount(sidecar, inbox.length > 0 ? inbox : [thread("keep", { unread: 1 })], more);
  box = new Mailbox({ canModify: true, canSend: true });
  stop = startMailbox(box, new MailboxSync(box));
  await settle();
  return box;
}

const ids = () => box.list.getState().shown.map((t) => t.id);
const paramsOf = (method: string) => sidecar.calls.filter((c) => c.method === method).map((c) => c.params);
const toast = () => box.notices.getState().toast;
const openId = () => box.selection.getState().openId;

function deferred<T = unknown>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

beforeEach(() => {
  sidecar.reset();
  sidecar.setConn("connected");
  localStorage.clear();
});

afterEach(() => {
  stop?.();
  stop = undefined;
  vi.useRealTimers();
  expect(sidecar.unexpected).toEqual([]);
});

const three = () => [thread("a"), thread("b"), thread("c")];

describe("the undo window", () => {
  test("a removal waits 10 s, then goes out; Undo in its toast brings the row back untold", async () => {
    vi.useFakeTimers();
    await mount(three(), { "thread.archive": () => null });
    changeView(box, { kind: "mailbox" });
    removal.archiveThreadAt(box, 0);
    expect(ids()).toEqual(["b", "c"]);
    expect(toast()).toMatchObject({ text: "Archived", action: { label: "Undo" }, ms: 10_000 });
    await vi.advanceTimersByTimeAsync(9_999);
    expect(sidecar.callsOf("thread.archive")).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(paramsOf("thread.archive")).toEqual([{ threadId: "a" }]);
    await settle();
    expect(box.list.getState().loadedList!.map((t) => t.id)).toEqual(["b", "c"]);

    removal.trashThreadAt(box, 0);
    toast()!.action!.run();
    expect(ids()).toEqual(["b", "c"]);
    expect(toast()!.text).toBe("Undone");
    await vi.advanceTimersByTimeAsync(15_000);
    expect(sidecar.callsOf("thread.trash")).toBe(0);
  });

  test("archive, then delete within 10 s: the archive goes at once and only the delete can be undone", async () => {
    await mount(three(), { "thread.archive": () => null, "thread.trash": () => null });
    changeView(box, { kind: "mailbox" });
    removal.archiveThreadAt(box, 0);
    removal.trashThreadAt(box, 0);
    expect(paramsOf("thread.archive")).toEqual([{ threadId: "a" }]);
    expect(toast()!.text).toBe("Deleted");
    expect(undoLastChange(box)).toBe(true);
    expect(ids()).toEqual(["b", "c"]);
    await settle();
    expect(undoLastChange(box)).toBe(false);
    expect(sidecar.callsOf("thread.trash")).toBe(0);
  });

  test("the selection after a removal: the follower, the new last, or nothing; an undo leaves it there", async () => {
    await mount(three(), { "thread.archive": () => null });
    changeView(box, { kind: "mailbox" });
    select(box, 2);
    removal.archiveThreadAt(box, 2);
    expect(openId()).toBe("b");
    removal.undoPendingRemoval(box);
    expect(ids()).toEqual(["a", "b", "c"]);
    expect(openId()).toBe("b");
    // From a menu while another thread is open: the row that followed the archived one.
    select(box, 2);
    removal.archiveThreadAt(box, 0);
    expect(openId()).toBe("b");
    removal.flushPendingRemoval(box);
    await settle();
    select(box, 0);
    removal.archiveThreadAt(box, 0);
    removal.archiveThreadAt(box, 0);
    expect(ids()).toEqual([]);
    expect(openId()).toBeNull();
  });

  test("a page that becomes hidden sends at once; Undo in the still-shown toast then does nothing", async () => {
    await mount(three(), { "thread.archive": () => null });
    changeView(box, { kind: "mailbox" });
    removal.archiveThreadAt(box, 1);
    const undo = toast()!.action!;
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "hidden" });
    try {
      document.dispatchEvent(new Event("visibilitychange"));
    } finally {
      Reflect.deleteProperty(document, "visibilityState");
    }
    expect(paramsOf("thread.archive")).toEqual([{ threadId: "b" }]);
    undo.run();
    expect(ids()).toEqual(["a", "c"]);
    window.dispatchEvent(new Event("pagehide"));
    expect(sidecar.callsOf("thread.archive")).toBe(1);
  });

  test("a refused removal shows its text, restores the folder counts exactly and loads the view again", async () => {
    const work = [thread("w1", { unread: 1 }), thread("w2", { unread: 1 }), thread("w3")];
    await mount([], {
      "threads.byLabel": () => work,
      "labels.unread": () => [{ accountId: 1, id: "Label_1", unread: 7 }],
      "threads.spam": () => {
        throw new Error("the server said no");
      },
    });
    changeView(box, { kind: "label", id: "Label_1", name: "Work" });
    await settle();
    const before = box.counts.getState().folderCounts;
    checkAllShown(box);
    removal.spamThreads(box, ["w1", "w2", "w3"]);
    expect(box.counts.getState().folderCounts).toEqual({ ...before, "1:Label_1": 5, "1:SPAM": 2 });
    expect(toast()!.text).toBe("Moved 3 to Spam");
    const loads = sidecar.callsOf("threads.byLabel");
    removal.flushPendingRemoval(box);
    await settle();
    expect(box.notices.getState().error).toBe("the server said no");
    expect(box.counts.getState().folderCounts).toEqual({ ...before, "1:SPAM": 0 });
    expect(ids()).toEqual(["w1", "w2", "w3"]);
    expect(sidecar.callsOf("threads.byLabel")).toBeGreaterThan(loads);
  });

  test("moves name the folder and its account; back to the inbox names where from", async () => {
    await mount(three(), { "threads.move": () => null, "threads.moveToInbox": () => null, "threads.archive": () => null });
    changeView(box, { kind: "mailbox" });
    removal.moveThreads(box, ["a"], "Label_1");
    expect(toast()!.text).toBe("Moved to Work");
    removal.moveThreads(box, ["b", "c"], "Nowhere");
    expect(toast()!.text).toBe("Moved 2 to the folder");
    removal.moveThreadsToInbox(box, ["x"], "Clients");
    removal.flushPendingRemoval(box);
    expect(paramsOf("threads.move")).toEqual([
      { threadIds: ["a"], labelId: "Label_1", accountId: 1 },
      { threadIds: ["b", "c"], labelId: "Nowhere" },
    ]);
    expect(paramsOf("threads.moveToInbox")).toEqual([{ threadIds: ["x"], labelId: "Clients", accountId: 2 }]);
    checkAllShown(box);
    removal.archiveChecked(box);
    expect(box.selection.getState().checked.ids.size).toBe(0);
  });
  test("a view shown again before the removal goes keeps the threads it rightly holds", async () => {
    const starred = [thread("s", { starred: 1, unread: 1 }), thread("t", { starred: 1 })];
    const answer = deferred();
    await mount(three(), { "threads.starred": () => starred, "thread.archive": () => answer.promise, "thread.markRead": () => null });
    changeView(box, { kind: "starred" });
    await settle();
    removal.archiveThreadAt(box, 0);
    expect(ids()).toEqual(["t"]);
    // Away and back: the fresh Starred list still holds "s", an archived starred thread.
    changeView(box, { kind: "mailbox" });
    changeView(box, { kind: "starred" });
    await settle();
    expect(ids()).toEqual(["t"]);
    removal.flushPendingRemoval(box);
    answer.resolve(null);
    await settle();
    expect(ids()).toEqual(["s", "t"]);
  });
});

describe("a removal that outlives its screen", () => {
  test("unmounted while disconnected: held, sent after the next welcome, hidden until answered", async () => {
    await mount(three(), {});
    changeView(box, { kind: "mailbox" });
    removal.archiveThreadAt(box, 0);
    sidecar.setConn("connecting");
    stop!();
    stop = undefined;
    expect(sidecar.callsOf("thread.archive")).toBe(0);
    const answer = deferred();
    sidecar.answer({ "thread.archive": () => answer.promise });
    sidecar.setConn("connected");
    expect(paramsOf("thread.archive")).toEqual([{ threadId: "a" }]);
    // The next screen keeps the thread out while the sidecar works.
    await mount(three(), {});
    changeView(box, { kind: "mailbox" });
    expect(ids()).toEqual(["b", "c"]);
    answer.resolve(null);
    await settle();
    expect(box.list.getState().loadedList!.map((t) => t.id)).toEqual(["b", "c"]);
    expect(box.list.getState().hiddenThreadIds.size).toBe(0);
  });

  test("a held removal that fails shows on the next screen, even one that comes after the answer", async () => {
    const unread = () => three().map((t) => ({ ...t, unread: 1 as const }));
    await mount(unread(), { "thread.markRead": () => null });
    removal.trashThreadAt(box, 2);
    sidecar.setConn("connecting");
    stop!();
    stop = undefined;
    sidecar.answer({
      "thread.trash": () => {
        throw new Error("this conversation no longer exists");
      },
    });
    sidecar.setConn("connected");
    await settle();
    await mount(unread(), {});
    expect(box.notices.getState().error).toBe("this conversation no longer exists");
    expect(ids()).toEqual(["a", "b", "c"]);
  });
});

describe("one level of undo for read, star and pin", () => {
  test.each([
    { name: "star two, one already starred", run: (b: MailboxType) => starThreads(b, ["a", "b"], true), method: "threads.star", reverted: ["b"] },
    { name: "unstar two, one never starred", run: (b: MailboxType) => starThreads(b, ["a", "b"], false), method: "threads.star", reverted: ["a"] },
    { name: "pin two, one already pinned", run: (b: MailboxType) => pinThreads(b, ["a", "b"], true), method: "threads.pin", reverted: ["b"] },
  ])("$name: the undo key reverts only what changed", async ({ run, method, reverted }) => {
    await mount([thread("a", { starred: 1, pinned: 1 }), thread("b")], { "threads.star": () => null, "threads.pin": () => null });
    changeView(box, { kind: "mailbox" });
    run(box);
    await settle();
    expect(undoLastChange(box)).toBe(true);
    expect(toast()!.text).toBe("Undone");
    expect(paramsOf(method).at(-1)!.threadIds).toEqual(reverted);
    expect(undoLastChange(box)).toBe(false);
  });

  test("starring, then archiving another: the undo key brings the archive back, and nothing more", async () => {
    await mount(three(), { "threads.star": () => null });
    changeView(box, { kind: "mailbox" });
    starThreads(box, ["a"], true);
    removal.archiveThreadAt(box, 1);
    expect(undoLastChange(box)).toBe(true);
    expect(ids()).toEqual(["a", "b", "c"]);
    expect(undoLastChange(box)).toBe(false);
    expect(sidecar.callsOf("threads.star")).toBe(1);
  });

  test("an undone un-star in the Starred view loads the view again, so the row comes back", async () => {
    let starred = [thread("s", { starred: 1 })];
    await mount([], { "threads.starred": () => starred, "threads.star": () => null });
    changeView(box, { kind: "starred" });
    await settle();
    starThreads(box, ["s"], false);
    expect(ids()).toEqual([]);
    starred = [thread("s", { starred: 1 })];
    undoLastChange(box);
    await settle();
    expect(ids()).toEqual(["s"]);
  });

  test("marking three checked read when one was read: all three go, the undo marks two unread", async () => {
    await mount([thread("a", { unread: 1 }), thread("b"), thread("c", { unread: 1 })], {
      "threads.markRead": () => null,
      "threads.markUnread": () => null,
    });
    changeView(box, { kind: "mailbox" });
    checkAllShown(box);
    markChecked(box, true);
    expect(paramsOf("threads.markRead")).toEqual([{ threadIds: ["a", "b", "c"] }]);
    expect(box.list.getState().shown.map((t) => t.unread)).toEqual([0, 0, 0]);
    expect(box.selection.getState().checked.ids.size).toBe(3);
    undoLastChange(box);
    expect(paramsOf("threads.markUnread")).toEqual([{ threadIds: ["a", "c"] }]);
    expect(box.list.getState().shown.map((t) => t.unread)).toEqual([1, 0, 1]);
  });

  test("a revert that fails only shows its text", async () => {
    await mount([thread("a", { unread: 1 })], {
      "thread.markRead": () => null,
      "threads.markUnread": () => {
        throw new Error("offline");
      },
    });
    changeView(box, { kind: "mailbox" });
    markThread(box, "a", true);
    await settle();
    const loads = sidecar.callsOf("threads.list");
    undoLastChange(box);
    await settle();
    expect(box.notices.getState().error).toBe("offline");
    expect(sidecar.callsOf("threads.list")).toBe(loads);
  });
});

describe("tags, muting and rules", () => {
  test("a pending tag goes only to threads without it; untagging it waits for the real id", async () => {
    const answer = deferred<unknown>();
    await mount([thread("a", { labels: [{ id: "tag-1", name: "Plans" }] }), thread("b")], {
      "threads.tag": () => answer.promise,
      "threads.untag": () => null,
    });
    changeView(box, { kind: "mailbox" });
    tagThreads(box, ["a", "b"], "  plans ");
    expect(paramsOf("threads.tag")).toEqual([{ threadIds: ["a", "b"], name: "plans" }]);
    expect(box.list.getState().shown[1]!.labels).toEqual([{ id: "pending:plans", name: "plans" }]);
    untagThreads(box, ["b"], "pending:plans");
    expect(box.list.getState().shown[1]!.labels).toEqual([]);
    expect(sidecar.callsOf("threads.untag")).toBe(0);
    answer.resolve({ label: { id: "tag-1", name: "Plans" }, tags: [{ id: "tag-1", name: "Plans" }] });
    await settle();
    expect(paramsOf("threads.untag")).toEqual([{ threadIds: ["b"], labelId: "tag-1" }]);
    expect(box.list.getState().shown[1]!.labels).toEqual([]);
    expect(box.places.getState().tags).toEqual([{ id: "tag-1", name: "Plans" }]);
  });

  test("muting in Arrivals drops the row, toasts, and loads the view after the answer", async () => {
    await mount([thread("a", { unread: 1 }), thread("b", { unread: 1 })], {
      "threads.mute": () => ({ errors: [] }),
      "thread.markRead": () => null,
    });
    select(box, 0);
    toggleCheck(box, 1, false);
    muteThreads(box, ["a"], true);
    expect(ids()).toEqual(["b"]);
    expect(openId()).toBeNull();
    // The selection did not pass to the next thread on the way, which stays unread.
    expect(paramsOf("thread.markRead")).toEqual([{ threadId: "a" }]);
    expect(box.selection.getState().checked.ids.size).toBe(0);
    const loads = sidecar.callsOf("threads.list");
    await settle();
    expect(toast()!.text).toBe("Muted. Later replies skip the Inbox.");
    expect(sidecar.callsOf("threads.list")).toBe(loads + 1);
  });

  test("Apply rules reports what changed, in the singular and plural", async () => {
    let answer = { threads: 0, errors: [] as string[] };
    await mount(three(), { "rules.runNow": () => answer });
    applyRules(box, ["a"]);
    await settle();
    expect(toast()!.text).toBe("No rule matches this email");
    answer = { threads: 1, errors: [] };
    applyRules(box, ["a", "b"]);
    await settle();
    expect(toast()!.text).toBe("Rules applied to 1 email");
    answer = { threads: 0, errors: ["Receipts: there is no folder"] };
    applyRules(box, ["a", "b"]);
    await settle();
    expect(box.notices.getState().error).toBe("Receipts: there is no folder");
  });
});

describe("blocking a sender", () => {
  test.each([
    ["dana@acme.example", true],
    ['"x" <dana@acme.example>', false],
    ['da"na@acme.example', false],
    ["dana@acme", false],
    ["da na@acme.example", false],
    ["", false],
  ])("%j may be blocked: %s", async (address, ok) => {
    await mount([]);
    const config = blockSenderPrompt(box, "Dana", address);
    expect(config !== null).toBe(ok);
    if (!ok) expect(box.notices.getState().error).toContain("cannot be blocked");
    else expect(config!.title).toBe("Block Dana?");
  });

  test("confirming: a Blocked folder where missing, the rule, a run of the newest one, a reload and a toast", async () => {
    await mount([], {
      "labels.list": () => [
        { id: "Label_9", name: "BLOCKED", accountId: 1 },
        { id: "Clients", name: "Clients", accountId: 2 },
      ],
      "labels.create": () => ({ labels: [{ id: "Label_9", name: "BLOCKED", accountId: 1 }, { id: "B2", name: "Blocked", accountId: 2 }] }),
      "rules.create": () => [
        { id: 9, name: "Blocked: e@x.co", query: "", actions: {}, enabled: true },
        { id: 10, name: "Blocked: e@x.co", query: "", actions: {}, enabled: true },
        { id: 2, name: "Blocked: e@x.co", query: "", actions: {}, enabled: true },
      ],
      "rules.runNow": () => ({ threads: 1, errors: [] }),
    });
    const config = blockSenderPrompt(box, "", "e@x.co")!;
    expect(config.description).toBe(
      'Their mail moves to a Blocked folder, marked read, now and whenever more arrives. To unblock, delete the rule "Blocked: e@x.co" in Settings > Rules.',
    );
    config.onConfirm("", "");
    await settle();
    expect(paramsOf("labels.create")).toEqual([{ accountId: 2, name: "Blocked" }]);
    expect(paramsOf("rules.create")).toEqual([
      { name: "Blocked: e@x.co", query: 'from:"e@x.co"', actions: { markRead: true, moveTo: "Blocked" } },
    ]);
    expect(paramsOf("rules.runNow")).toEqual([{ id: 10 }]);
    expect(toast()!.text).toBe("Blocked e@x.co");
  });

  test("the newest rule is the highest id compared as numbers", () => {
    const rule = (id: number, name = "Blocked: x") => ({ id, name, query: "", mailbox: "inbox" as const, actions: {}, enabled: true });
    expect(newestRuleNamed([rule(9), rule(10), rule(100, "other")], "Blocked: x")!.id).toBe(10);
    expect(newestRuleNamed([rule(1, "other")], "Blocked: x")).toBeUndefined();
  });
});

describe("follow-ups, re-sorting and reconnecting", () => {
  test("a follow-up set shows on the row with a toast; Done on the strip clears it", async () => {
    const fired = { threadId: "a", subject: "Q", to: "Bob", sentAt: 1, firedAt: 2 };
    let cleared = false;
    await mount([thread("a", { responded: "replied", unread: 1 })], {
      "reminders.set": () => null,
      "reminders.clear": () => {
        cleared = true;
        return null;
      },
      "reminders.list": () => [...(cleared ? [] : [fired]), { ...fired, threadId: "z", firedAt: null }],
    });
    expect(box.firedFollowUps.getState()).toEqual([fired]);
    const due = Date.now() + 86_400_000;
    setFollowUp(box, "a", due);
    await settle();
    expect(paramsOf("reminders.set")).toEqual([{ threadId: "a", dueAt: due }]);
    expect(box.list.getState().shown[0]!.remind_at).toBe(due);
    expect(toast()!.text).toMatch(/^Reminding you .+ if no reply comes$/);
    clearFollowUp(box, "a");
    await settle();
    expect(box.list.getState().shown[0]!.remind_at).toBeNull();
    expect(box.firedFollowUps.getState()).toEqual([]);
  });

  test("no offer for 0 threads; the recent span sends its since, All none", async () => {
    let threads = 0;
    const recent = { threads: 4, calls: 1, inputTokens: 10, outputTokens: 1, costUsd: 0.01, since: 1234 };
    await mount([], {
      "ai.status": () => ({ enabled: { sort: true } }),
      "ai.resortEstimate": () => ({ threads, calls: 2, inputTokens: 20, outputTokens: 2, costUsd: 0.02, model: "m", recent }),
      "ai.triage": (p) => (p ? { annotated: 4, inView: 3 } : { annotated: 0, inView: 0 }),
    });
    offerResort(box, { id: "garden", name: "Garden" });
    await settle();
    expect(box.resortOffer.getState()).toBeNull();
    threads = 9;
    offerResort(box, { id: "garden", name: "Garden" });
    await settle();
    runResort(box, "recent");
    expect(box.resortOffer.getState()).toMatchObject({ phase: "running", estimate: recent });
    await settle();
    expect(box.resortOffer.getState()).toMatchObject({ phase: "done", sorted: 4, inView: 3 });
    offerResort(box);
    await settle();
    runResort(box, "all");
    expect(paramsOf("ai.triage").filter(Boolean)).toEqual([{ resort: true, view: "garden", since: 1234 }, { resort: true }]);
  });

  test("Reconnect signs in, then takes the rights the sidecar states; a cancel changes nothing", async () => {
    let rights = { canModify: true, canSend: false };
    let cancel = false;
    await mount([], {
      "auth.start": () => {
        if (cancel) throw new Error("Google sign-in cancelled.");
        return null;
      },
    });
    sidecar.answer({ "auth.status": () => ({ account: "a", accounts: [], ...rights }) });
    const grant = vi.fn();
    box.notices.showError("old");
    reconnect(box, grant);
    await settle();
    expect(grant).toHaveBeenCalledWith({ canModify: true, canSend: false });
    expect(box.notices.getState().error).toBeNull();
    cancel = true;
    rights = { canModify: true, canSend: true };
    reconnect(box, grant);
    await settle();
    expect(grant).toHaveBeenCalledTimes(1);
    expect(box.notices.getState().error).toBeNull();
  });
});
