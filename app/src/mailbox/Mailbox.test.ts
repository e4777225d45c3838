// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";
import { accountFilterStore, unreadOnlyStore, viewsUnreadOnlyStore } from "../core/preferences";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const { sidecar: realSidecar } = await import("../core/sidecar");
const sidecar = realSidecar as unknown as FakeSidecar;
const { Mailbox } = await import("./Mailbox");
const { setAttachmentsOnly, shownThreads } = await import("./filters");
const { keepShownChecked } = await import("./selection");
const { archiveThreadAt } = await import("./actions/removal");
const { answerMount, settle, thread } = await import("./testFixtures");
type ThreadSummary = import("./api").ThreadSummary;
type MailboxType = import("./Mailbox").Mailbox;
type View = import("./views").View;

let box: MailboxType;

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

async function mount(inbox: ThreadSummary[], more: Parameters<typeof answerMount>[2] = {}, canModify = true) {
  answerMount(sidecar, inbox, more);
  box = new Mailbox({ canModify, canSend: true });
  box.start();
  await settle();
  return box;
}

const ids = () => box.getState().shown.map((t) => t.id);
const paramsOf = (method: string) => sidecar.calls.filter((c) => c.method === method).map((c) => c.params);

beforeEach(() => {
  sidecar.reset();
  sidecar.setConn("connected");
  localStorage.clear();
  for (const store of [accountFilterStore, unreadOnlyStore, viewsUnreadOnlyStore]) store.reload();
  setAttachmentsOnly(false);
});

afterEach(() => {
  box?.stop();
  vi.useRealTimers();
  expect(sidecar.unexpected).toEqual([]);
});

describe("loading views", () => {
  test("at mount: the lists of the screen and the first 200 of the inbox", async () => {
    await mount([thread("a", { unread: 1 })]);
    expect(paramsOf("threads.list")).toEqual([{ limit: 200, attachments: false }]);
    for (const m of ["ai.status", "labels.list", "labels.unread", "categories.list", "smartFolders.list", "tags.list", "snoozes.list", "auth.status"]) {
      expect(sidecar.callsOf(m), m).toBe(1);
    }
    expect(ids()).toEqual(["a"]);
    expect(box.getState().folderCounts).toEqual({ "1:Label_1": 3 });
  });

  test("switching folders A → B before A answers: only B's answers reach the list", async () => {
    await mount([thread("x")]);
    const pending: Record<string, ReturnType<typeof deferred<ThreadSummary[]>>> = {};
    sidecar.answer({
      "threads.byLabel": (p) => {
        const key = `${String(p!.labelId)}${p!.localOnly ? ":local" : ""}`;
        pending[key] = deferred<ThreadSummary[]>();
        return pending[key].promise;
      },
    });
    box.changeView({ kind: "label", id: "Label_1", name: "Work" });
    await settle();
    box.changeView({ kind: "label", id: "Clients", name: "Clients" });
    await settle();
    expect(paramsOf("threads.byLabel")).toContainEqual({ labelId: "Clients", accountId: 2, rows: 100 });
    pending["Clients"]!.resolve([thread("b1")]);
    await settle();
    pending["Label_1:local"]!.resolve([thread("a-local")]);
    pending["Label_1"]!.resolve([thread("a1")]);
    await settle();
    expect(ids()).toEqual(["b1"]);
    pending["Clients:local"]!.resolve([thread("b-stale")]);
    await settle();
    expect(ids()).toEqual(["b1"]); // the stored copy never replaces the live answer
  });

  test("a failing live load keeps the stored copy on screen and shows the error", async () => {
    await mount([thread("x")]);
    const live = deferred<ThreadSummary[]>();
    sidecar.answer({ "threads.byLabel": (p) => (p!.localOnly ? [thread("stored")] : live.promise) });
    box.changeView({ kind: "system", id: "SPAM", name: "Spam", accountId: 1 });
    expect(box.getState().loadedList).toBeNull();
    await settle();
    expect(ids()).toEqual(["stored"]);
    live.reject(new Error("the mail server did not answer"));
    await settle();
    expect(ids()).toEqual(["stored"]);
    expect(box.getState().error).toBe("the mail server did not answer");
  });

  test("without a stored copy a failing live load leaves an empty list and the error", async () => {
    await mount([thread("x")]);
    sidecar.answer({
      "threads.byLabel": (p) => {
        if (p!.localOnly) return [];
        throw new Error("offline");
      },
    });
    box.changeView({ kind: "label", id: "Label_1", name: "Work" });
    await settle();
    expect(box.getState().loadedList).toEqual([]);
    expect(box.getState().error).toBe("offline");
  });

  test("inbox-like views show the inbox cache at once, without a request", async () => {
    await mount([thread("a", { category: "newsletters" }), thread("b")]);
    sidecar.answer({ "threads.starred": () => [thread("s")] });
    box.changeView({ kind: "starred" });
    await settle();
    box.changeView({ kind: "mailbox", category: "newsletters" });
    expect(ids()).toEqual(["a"]);
    expect(sidecar.callsOf("threads.list")).toBe(1);
  });

  test("paging the Inbox raises the limit until the sidecar has no more", async () => {
    await mount([thread("a")]);
    let added = 100;
    sidecar.answer({ "threads.loadOlder": () => ({ added: added }) });
    box.changeView({ kind: "mailbox" });
    await box.loadOlder();
    expect(box.getState().listLimit).toBe(300);
    expect(paramsOf("threads.list").at(-1)).toEqual({ limit: 300, attachments: false });
    expect(box.getState().pagingState).toBe("idle");
    added = 0;
    await box.loadOlder();
    expect(box.getState().pagingState).toBe("done");
    expect(paramsOf("threads.loadOlder")).toEqual([{ count: 100 }, { count: 100 }]);
    // Later inbox lists ask for the larger limit; a view change brings paging back.
    void box.refreshInbox();
    await settle();
    expect(paramsOf("threads.list").at(-1)).toEqual({ limit: 300, attachments: false });
    box.changeView({ kind: "inbox" });
    expect(box.getState().pagingState).toBe("idle");
  });

  test("paging a folder grows its rows and reads the stored copy", async () => {
    await mount([thread("x")]);
    sidecar.answer({
      "threads.byLabel": (p) => Array.from({ length: Number(p!.rows) }, (_, i) => thread(`f${i}`)),
      "threads.loadOlder": () => ({ added: 7 }),
    });
    box.changeView({ kind: "label", id: "Label_1", name: "Work" });
    await settle();
    await box.loadOlder();
    expect(paramsOf("threads.loadOlder")).toEqual([{ count: 100, labelId: "Label_1", accountId: 1 }]);
    expect(paramsOf("threads.byLabel").at(-1)).toEqual({ labelId: "Label_1", accountId: 1, rows: 107, localOnly: true });
    expect(ids()).toHaveLength(107);
  });

  test("a failure while paging shows the error and lets the user try again", async () => {
    await mount([thread("a")]);
    sidecar.answer({
      "threads.loadOlder": () => {
        throw new Error("no connection to the server");
      },
    });
    box.changeView({ kind: "mailbox" });
    await box.loadOlder();
    expect(box.getState().pagingState).toBe("idle");
    expect(box.getState().error).toBe("no connection to the server");
  });

  test("attachments-only reloads the inbox with the flag", async () => {
    await mount([thread("a")]);
    setAttachmentsOnly(true);
    await settle();
    expect(paramsOf("threads.list").at(-1)).toEqual({ limit: 200, attachments: true });
  });

  test("an empty first inbox list starts a full fetch", async () => {
    await mount([], { "sync.run": () => ({ synced: 0 }), "offers.check": () => null });
    expect(sidecar.callsOf("sync.run")).toBe(1);
    expect(sidecar.callsOf("offers.check")).toBe(1);
  });
});

describe("search text", () => {
  test("typing waits 150 ms; only the latest search lands; spaces reload the view", async () => {
    vi.useFakeTimers();
    await mount([thread("a", { unread: 1 }), thread("b", { unread: 1 })]);
    const answers: Record<string, ReturnType<typeof deferred<ThreadSummary[]>>> = {};
    sidecar.answer({
      search: (p) => {
        answers[String(p!.q)] = deferred<ThreadSummary[]>();
        return answers[String(p!.q)]!.promise;
      },
    });
    box.runSearch("inv", true);
    box.runSearch("invoice", true);
    await vi.advanceTimersByTimeAsync(149);
    expect(sidecar.callsOf("search")).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(paramsOf("search")).toEqual([{ q: "invoice" }]);
    box.runSearch("other");
    await vi.advanceTimersByTimeAsync(0);
    answers["invoice"]!.resolve([thread("late")]);
    answers["other"]!.resolve([thread("o")]);
    await vi.advanceTimersByTimeAsync(0);
    expect(ids()).toEqual(["o"]);
    expect(box.getState().lastSearch).toBe("other");
    box.runSearch("   ");
    expect(box.getState().searchText).toBe("");
    expect(ids()).toEqual(["a", "b"]);
  });

  test("results handed over by the search dialog select the given thread", async () => {
    await mount([thread("a")]);
    box.openSearchResults("from:ann", [thread("r1"), thread("r2")], "r2");
    expect(ids()).toEqual(["r1", "r2"]);
    expect(box.getState().selected).toBe(1);
    expect(box.getState().searchText).toBe("from:ann");
  });
});

describe("selection", () => {
  test("opening an unread thread in Arrivals marks it read; it stays until another opens", async () => {
    await mount(
      [thread("a", { unread: 1 }), thread("b", { unread: 1 }), thread("c", { unread: 1 })],
      { "thread.markRead": () => null },
    );
    box.moveSelection(1);
    expect(box.getState().selected).toBe(0);
    expect(paramsOf("thread.markRead")).toEqual([{ threadId: "a" }]);
    expect(ids()).toEqual(["a", "b", "c"]); // a is read but kept
    box.moveSelection(1);
    // a dropped out above, so b is now the first row and still the open one
    expect(ids()).toEqual(["b", "c"]);
    expect(box.getState().selected).toBe(0);
    expect(box.getState().shown[0]!.id).toBe("b");
    box.select(-1);
    expect(ids()).toEqual(["c"]);
    expect(box.getState().inboxCache!.map((t) => t.unread)).toEqual([0, 0, 1]);
  });

  test("without the right to change mail the thread shows read but nothing is sent", async () => {
    await mount([thread("a", { unread: 1 })], {}, false);
    box.select(0);
    expect(box.getState().shown[0]!.unread).toBe(0);
    expect(sidecar.callsOf("thread.markRead")).toBe(0);
  });

  test("new mail above the open thread keeps it selected", async () => {
    await mount([thread("a"), thread("b")]);
    box.changeView({ kind: "mailbox" });
    box.select(1);
    box.applyInboxList([thread("new"), thread("a"), thread("b")]);
    expect(box.getState().selected).toBe(2);
    expect(box.openThreadId()).toBe("b");
  });

  test("j and k stop at the ends", async () => {
    await mount([thread("a"), thread("b")]);
    box.changeView({ kind: "mailbox" });
    box.moveSelection(-1);
    expect(box.getState().selected).toBe(0);
    box.moveSelection(1);
    box.moveSelection(1);
    expect(box.getState().selected).toBe(1);
    box.moveSelection(-1);
    box.moveSelection(-1);
    expect(box.getState().selected).toBe(0);
  });

  test("archiving the open thread opens the next one, which is marked read", async () => {
    await mount([thread("a"), thread("b", { unread: 1 }), thread("c")], {
      "thread.archive": () => null,
      "thread.markRead": () => null,
    });
    box.changeView({ kind: "mailbox" });
    box.select(0);
    archiveThreadAt(box, 0);
    expect(ids()).toEqual(["b", "c"]);
    expect(box.openThreadId()).toBe("b");
    expect(paramsOf("thread.markRead")).toEqual([{ threadId: "b" }]);
    archiveThreadAt(box, 1); // the last: the new last is selected
    expect(box.openThreadId()).toBe("b");
    await settle();
    expect(box.getState().loadedList!.map((t) => t.id)).toEqual(["b"]);
  });

  test("showInSent selects the thread once the Sent list holds it", async () => {
    await mount([thread("a")], { "threads.byLabel": () => [thread("x"), thread("sent-1")] });
    box.showInSent("sent-1");
    await settle();
    expect(box.getState().view).toEqual({ kind: "system", id: "SENT", name: "Sent" });
    expect(box.openThreadId()).toBe("sent-1");
  });

  test("a row selected in the Drafts view goes to the draft flow and leaves no row selected", async () => {
    await mount([thread("a")], { "threads.byLabel": () => [thread("draft-1", { unread: 1 }), thread("draft-2")] });
    const opened: string[] = [];
    box.onOpenDraft((id) => opened.push(id));
    box.changeView({ kind: "system", id: "DRAFT", name: "Drafts", accountId: 1 });
    await settle();
    box.select(1);
    expect(opened).toEqual(["draft-2"]);
    expect(box.getState().selected).toBe(-1);
    expect(box.openThreadId()).toBeNull();
    box.moveSelection(1);
    expect(opened).toEqual(["draft-2", "draft-1"]);
    expect(box.getState().selected).toBe(-1);
    expect(sidecar.callsOf("thread.markRead")).toBe(0);
  });

  test("checked threads: range, check all, and a view change clears", async () => {
    await mount([thread("a"), thread("b"), thread("c"), thread("d")]);
    box.changeView({ kind: "mailbox" });
    box.toggleCheck(0, false);
    box.toggleCheck(2, true);
    expect([...box.getState().checked.ids].sort()).toEqual(["a", "b", "c"]);
    box.checkAllShown();
    expect(box.getState().checked.ids.size).toBe(4);
    box.setRowsChecked(0, 1, false);
    expect([...box.getState().checked.ids].sort()).toEqual(["c", "d"]);
    box.applyInboxList([thread("a"), thread("d")]);
    expect([...box.getState().checked.ids]).toEqual(["d"]);
    box.changeView({ kind: "inbox" });
    expect(box.getState().checked.ids.size).toBe(0);
  });
});

describe("opening a thread patches the shown list where it changes", () => {
  // Pinned and read, unread, read, unread, unread with an attachment, unread of account 2.
  const list = () => [
    thread("p", { pinned: 1, category: "primary" }),
    thread("a", { unread: 1, category: "primary" }),
    thread("r", { category: "primary" }),
    thread("b", { unread: 1, category: "primary" }),
    thread("c", { unread: 1, attachment: true }),
    thread("x", { unread: 1, account_id: 2 }),
  ];
  const work: View = { kind: "label", id: "Label_1", name: "Work" };
  const cases: {
    name: string;
    view: View;
    unreadOnly?: boolean;
    viewsUnreadOnly?: boolean;
    accountFilter?: number;
    search?: string;
    hidden?: string[];
    final: string[];
  }[] = [
    { name: "Arrivals: the kept read thread drops when the next opens", view: { kind: "inbox" }, final: ["p"] },
    { name: "Arrivals with the account filter", view: { kind: "inbox" }, accountFilter: 1, final: ["p"] },
    { name: "Arrivals with a thread in the undo window", view: { kind: "inbox" }, hidden: ["b"], final: ["p"] },
    { name: "Inbox: nothing filtered, read threads stay", view: { kind: "mailbox" }, final: ["p", "a", "r", "b", "c", "x"] },
    { name: "Inbox with unread-only", view: { kind: "mailbox" }, unreadOnly: true, final: ["p"] },
    { name: "an account: filtered, but not unread-only", view: { kind: "account", accountId: 1 }, final: ["p", "a", "r", "b", "c"] },
    { name: "a folder without unread-only", view: work, final: ["p", "a", "r", "b", "c", "x"] },
    { name: "a folder with unread-only", view: work, unreadOnly: true, final: ["p"] },
    { name: "a category outside Arrivals with its own switch", view: { kind: "category", id: "primary" }, viewsUnreadOnly: true, final: ["p"] },
    { name: "search text: unread-only is not in force", view: { kind: "inbox" }, search: "from:ann", final: ["p", "a", "r", "b", "c", "x"] },
    { name: "Sent: never unread-only", view: { kind: "system", id: "SENT", name: "Sent" }, unreadOnly: true, final: ["p", "a", "r", "b", "c", "x"] },
  ];

  // The shown list and the checked set are what filtering the whole list afresh gives.
  function expectAsIfFilteredAfresh() {
    const s = box.getState();
    const fresh = shownThreads({
      loadedList: s.loadedList ?? [],
      hiddenThreadIds: s.hiddenThreadIds,
      view: s.view,
      searchText: s.searchText,
      keptReadIds: s.keptReadIds,
      flags: s.flags,
      accounts: s.accounts,
    });
    expect(s.shown.map((t) => t.id)).toEqual(fresh.map((t) => t.id));
    s.shown.forEach((t, i) => expect(t).toBe(fresh[i]));
    expect(s.checked).toEqual(keepShownChecked(s.checked, fresh));
    if (s.selected >= 0) expect(s.shown[s.selected]!.id).toBe(box.openThreadId());
    if (s.inboxCache && s.loadedList && s.view.kind !== "system" && s.view.kind !== "label" && !s.searchText) {
      expect(s.inboxCache).toBe(s.loadedList);
    }
  }

  test.each(cases)("$name", async (c) => {
    unreadOnlyStore.set(!!c.unreadOnly);
    viewsUnreadOnlyStore.set(!!c.viewsUnreadOnly);
    if (c.accountFilter !== undefined) accountFilterStore.set(c.accountFilter);
    await mount(list(), { "thread.markRead": () => null, "threads.byLabel": () => list(), search: () => list() });
    box.changeView(c.view);
    await settle();
    if (c.search) {
      box.runSearch(c.search);
      await settle();
    }
    if (c.hidden) box.commit({ hiddenThreadIds: new Set(c.hidden) });
    expectAsIfFilteredAfresh();
    const steps: (() => void)[] = [
      () => box.moveSelection(1),
      () => box.moveSelection(1),
      // The open thread is checked, then left: an unread-only list drops it from the checked set too.
      () => box.toggleCheck(box.getState().selected, false),
      () => box.moveSelection(1),
      () => box.moveSelection(-1),
      () => box.select(box.getState().shown.length - 1),
      () => box.moveSelection(-1),
      () => box.select(-1),
    ];
    for (const step of steps) {
      step();
      expectAsIfFilteredAfresh();
    }
    expect(ids()).toEqual(c.final);
  });
});

describe("folder counts", () => {
  test("ten quick archives: counts drop at once, labels.unread is asked once 2500 ms after the last", async () => {
    vi.useFakeTimers();
    const work = Array.from({ length: 10 }, (_, i) => thread(`w${i}`, { unread: 1 }));
    await mount([thread("a")], {
      "threads.byLabel": () => work,
      "thread.archive": () => null,
      "thread.markRead": () => null,
      "labels.unread": () => [{ accountId: 1, id: "Label_1", unread: 10 }],
    });
    box.changeView({ kind: "label", id: "Label_1", name: "Work" });
    await vi.advanceTimersByTimeAsync(0);
    await box.loadFolderCounts();
    const asked = sidecar.callsOf("labels.unread");
    for (let i = 0; i < 10; i++) {
      archiveThreadAt(box, 0);
      await vi.advanceTimersByTimeAsync(200);
    }
    expect(box.getState().folderCounts["1:Label_1"]).toBe(0);
    await vi.advanceTimersByTimeAsync(2299);
    expect(sidecar.callsOf("labels.unread")).toBe(asked);
    await vi.advanceTimersByTimeAsync(1);
    expect(sidecar.callsOf("labels.unread")).toBe(asked + 1);
  });

  test("leaving a folder view asks for the counts at once", async () => {
    await mount([thread("a")], { "threads.byLabel": () => [] });
    box.changeView({ kind: "label", id: "Label_1", name: "Work" });
    const before = sidecar.callsOf("labels.unread");
    box.changeView({ kind: "inbox" });
    expect(sidecar.callsOf("labels.unread")).toBe(before + 1);
  });
});

test("a translated preview from the reader reaches the open thread's row", async () => {
  await mount([thread("a", { unread: 1 })], { "thread.markRead": () => null });
  box.select(0);
  window.dispatchEvent(new CustomEvent("quillpost:translated", { detail: { from: "German", text: "Hello" } }));
  expect(box.getState().shown[0]!.translation).toEqual({ from: "German", text: "Hello" });
  expect(box.getState().inboxCache![0]!.translation).toEqual({ from: "German", text: "Hello" });
});

describe("the error banner and the toast", () => {
  test("an error clears itself after 15000 ms, a new one restarting the time; a toast stays 2500 ms, one with an action 5000 ms", async () => {
    await mount([thread("a")]);
    vi.useFakeTimers();
    box.showError("first");
    vi.advanceTimersByTime(10_000);
    box.showError("second");
    vi.advanceTimersByTime(14_999);
    expect(box.getState().error).toBe("second");
    vi.advanceTimersByTime(1);
    expect(box.getState().error).toBeNull();

    const cases: [Parameters<MailboxType["showToast"]>[0], number][] = [
      ["Undone", 2_500],
      [{ text: "Archived", action: { label: "Undo", run: () => {} } }, 5_000],
      [{ text: "Archived", action: { label: "Undo", run: () => {} }, ms: 10_000 }, 10_000],
    ];
    for (const [toast, ms] of cases) {
      box.showToast(toast);
      vi.advanceTimersByTime(ms - 1);
      expect(box.getState().toast).not.toBeNull();
      vi.advanceTimersByTime(1);
      expect(box.getState().toast).toBeNull();
    }
    // A new toast replaces the old one and restarts the time.
    box.showToast("one");
    vi.advanceTimersByTime(2_000);
    box.showToast("two");
    vi.advanceTimersByTime(2_000);
    expect(box.getState().toast?.text).toBe("two");
  });
});
