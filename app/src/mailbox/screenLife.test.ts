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
const { Mailbox } = await import("./model/Mailbox");
const { MailboxSync } = await import("./sync");
const { startMailbox } = await import("./screenLife");
const { changeView, loadOlder, refreshInbox, showInSent, takeInboxList } = await import("./loading");
const { openSearchResults, runSearch } = await import("./searchBox");
const { checkAllShown, moveSelection, select, setRowsChecked, toggleCheck } = await import("./selecting");
const { commitThreads, updateThreads } = await import("./commitThreads");
const { loadFolderCounts } = await import("./countsLoading");
const { setAttachmentsOnly, shownThreads } = await import("./filters");
const { keepShownChecked } = await import("./selection");
const { archiveThreadAt, flushPendingRemoval } = await import("./actions/removal");
const { answerMount, settle, thread } = await import("./testFixtures");
type ThreadSummary = import("./api").ThreadSummary;
type MailboxType = import("./model/Mailbox").Mailbox;
type View = import("./views").View;

let box: MailboxType;
let stop: (() => void) | undefined;

// Everything the stores hold, as one record.
const state = () => ({
  ...box.list.getState(),
  ...box.selection.getState(),
  ...box.counts.getState(),
  ...box.notices.getState(),
  ...box.places.getState(),
});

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
  stop = startMailbox(box, new MailboxSync(box));
  await settle();
  return box;
}

const ids = () => state().shown.map((t) => t.id);
const paramsOf = (method: string) => sidecar.calls.filter((c) => c.method === method).map((c) => c.params);

beforeEach(() => {
  sidecar.reset();
  sidecar.setConn("connected");
  localStorage.clear();
  for (const store of [accountFilterStore, unreadOnlyStore, viewsUnreadOnlyStore]) store.reload();
  setAttachmentsOnly(false);
});

afterEach(() => {
  stop?.();
  stop = undefined;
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
    expect(state().folderCounts).toEqual({ "1:Label_1": 3 });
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
    changeView(box, { kind: "label", id: "Label_1", name: "Work" });
    await settle();
    changeView(box, { kind: "label", id: "Clients", name: "Clients" });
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
    changeView(box, { kind: "system", id: "SPAM", name: "Spam", accountId: 1 });
    expect(state().loadedList).toBeNull();
    await settle();
    expect(ids()).toEqual(["stored"]);
    live.reject(new Error("the mail server did not answer"));
    await settle();
    expect(ids()).toEqual(["stored"]);
    expect(state().error).toBe("the mail server did not answer");
  });

  test("without a stored copy a failing live load leaves an empty list and the error", async () => {
    await mount([thread("x")]);
    sidecar.answer({
      "threads.byLabel": (p) => {
        if (p!.localOnly) return [];
        throw new Error("offline");
      },
    });
    changeView(box, { kind: "label", id: "Label_1", name: "Work" });
    await settle();
    expect(state().loadedList).toEqual([]);
    expect(state().error).toBe("offline");
  });

  test("inbox-like views show the inbox cache at once, without a request", async () => {
    await mount([thread("a", { category: "newsletters" }), thread("b")]);
    sidecar.answer({ "threads.starred": () => [thread("s")] });
    changeView(box, { kind: "starred" });
    await settle();
    changeView(box, { kind: "mailbox", category: "newsletters" });
    expect(ids()).toEqual(["a"]);
    expect(sidecar.callsOf("threads.list")).toBe(1);
  });

  test("paging the Inbox raises the limit until the sidecar has no more", async () => {
    await mount([thread("a")]);
    let added = 100;
    sidecar.answer({ "threads.loadOlder": () => ({ added: added }) });
    changeView(box, { kind: "mailbox" });
    await loadOlder(box);
    expect(state().listLimit).toBe(300);
    expect(paramsOf("threads.list").at(-1)).toEqual({ limit: 300, attachments: false });
    expect(state().pagingState).toBe("idle");
    added = 0;
    await loadOlder(box);
    expect(state().pagingState).toBe("done");
    expect(paramsOf("threads.loadOlder")).toEqual([{ count: 100 }, { count: 100 }]);
    // Later inbox lists ask for the larger limit; a view change brings paging back.
    void refreshInbox(box);
    await settle();
    expect(paramsOf("threads.list").at(-1)).toEqual({ limit: 300, attachments: false });
    changeView(box, { kind: "inbox" });
    expect(state().pagingState).toBe("idle");
  });

  describe("the view changes before threads.loadOlder answers", () => {
    const work: View = { kind: "label", id: "Label_1", name: "Work" };
    test.each([
      { name: "Inbox, then a folder: the limit is raised, the folder's list stays", from: { kind: "mailbox" } as View, to: work, limit: 250, rows: 100, list: ["w1"] },
      { name: "Inbox, then Arrivals: the limit is raised and Arrivals shows the longer list", from: { kind: "mailbox" } as View, to: { kind: "inbox" } as View, limit: 250, rows: 100, list: ["a", "old"] },
      { name: "a folder, then the Inbox: the new view's rows and limit stay", from: work, to: { kind: "mailbox" } as View, limit: 200, rows: 100, list: ["a"] },
    ])("$name", async (c) => {
      await mount([thread("a")]);
      const older = deferred<{ added: number }>();
      let limit = 200;
      sidecar.answer({
        "threads.loadOlder": () => older.promise,
        "threads.list": (p) => {
          limit = Number(p!.limit);
          return limit > 200 ? [thread("a", { unread: 1 }), thread("old", { unread: 1 })] : [thread("a", { unread: 1 })];
        },
        "threads.byLabel": () => [thread("w1")],
      });
      changeView(box, c.from);
      await settle();
      const paging = loadOlder(box);
      expect(state().pagingState).toBe("loading");
      changeView(box, c.to);
      await settle();
      older.resolve({ added: 50 });
      await paging;
      await settle();
      expect(state().listLimit).toBe(c.limit);
      expect(state().folderRows).toBe(c.rows);
      expect(state().pagingState).toBe("idle");
      expect(ids()).toEqual(c.list);
      // Later inbox lists ask for the limit as it now stands.
      void refreshInbox(box);
      await settle();
      expect(limit).toBe(c.limit);
    });
  });

  test("paging a folder grows its rows and reads the stored copy", async () => {
    await mount([thread("x")]);
    sidecar.answer({
      "threads.byLabel": (p) => Array.from({ length: Number(p!.rows) }, (_, i) => thread(`f${i}`)),
      "threads.loadOlder": () => ({ added: 7 }),
    });
    changeView(box, { kind: "label", id: "Label_1", name: "Work" });
    await settle();
    await loadOlder(box);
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
    changeView(box, { kind: "mailbox" });
    await loadOlder(box);
    expect(state().pagingState).toBe("idle");
    expect(state().error).toBe("no connection to the server");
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
    runSearch(box, "inv", true);
    runSearch(box, "invoice", true);
    await vi.advanceTimersByTimeAsync(149);
    expect(sidecar.callsOf("search")).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(paramsOf("search")).toEqual([{ q: "invoice" }]);
    runSearch(box, "other");
    await vi.advanceTimersByTimeAsync(0);
    answers["invoice"]!.resolve([thread("late")]);
    answers["other"]!.resolve([thread("o")]);
    await vi.advanceTimersByTimeAsync(0);
    expect(ids()).toEqual(["o"]);
    expect(state().lastSearch).toBe("other");
    runSearch(box, "   ");
    expect(state().searchText).toBe("");
    expect(ids()).toEqual(["a", "b"]);
  });

  test("results handed over by the search dialog select the given thread", async () => {
    await mount([thread("a")]);
    openSearchResults(box, "from:ann", [thread("r1"), thread("r2")], "r2");
    expect(ids()).toEqual(["r1", "r2"]);
    expect(state().selected).toBe(1);
    expect(state().searchText).toBe("from:ann");
  });

  test("a first page handed over is completed by the whole result, keeping what changed meanwhile", async () => {
    await mount([thread("a")]);
    const whole = deferred<ThreadSummary[]>();
    sidecar.answer({ search: () => whole.promise });
    // "x" came from the server search; the dialog had loaded r0..r2 of r0..r4.
    openSearchResults(box, "invoice", [thread("r0", { unread: 1 }), thread("r1"), thread("r2"), thread("x")], "r1", false);
    expect(sidecar.calls.filter((c) => c.method === "search").map((c) => c.params)).toEqual([{ q: "invoice" }]);
    updateThreads(box, (list) => list.filter((t) => t.id !== "r2").map((t) => (t.id === "r0" ? { ...t, unread: 0 } : t)));
    whole.resolve([thread("r0", { unread: 1 }), thread("r1"), thread("r2"), thread("r3"), thread("r4")]);
    await settle();
    expect(ids()).toEqual(["r0", "r1", "r3", "r4", "x"]);
    expect(state().shown[0]!.unread).toBe(0);
    expect(state().selected).toBe(1);
  });

  test("the whole result arriving after the list moved on changes nothing", async () => {
    await mount([thread("a")]);
    const whole = deferred<ThreadSummary[]>();
    sidecar.answer({ search: () => whole.promise, "threads.byLabel": () => [thread("w")] });
    openSearchResults(box, "invoice", [thread("r0")], "r0", false);
    changeView(box, { kind: "label", id: "Label_1", name: "Work" });
    await settle();
    const before = state().loadedList;
    whole.resolve([thread("r0"), thread("r1")]);
    await settle();
    expect(state().loadedList).toBe(before);
    expect(ids()).toEqual(["w"]);
  });
});

describe("selection", () => {
  test("opening an unread thread in Arrivals marks it read; it stays until another opens", async () => {
    await mount(
      [thread("a", { unread: 1 }), thread("b", { unread: 1 }), thread("c", { unread: 1 })],
      { "thread.markRead": () => null },
    );
    moveSelection(box, 1);
    expect(state().selected).toBe(0);
    expect(paramsOf("thread.markRead")).toEqual([{ threadId: "a" }]);
    expect(ids()).toEqual(["a", "b", "c"]); // a is read but kept
    moveSelection(box, 1);
    // a dropped out above, so b is now the first row and still the open one
    expect(ids()).toEqual(["b", "c"]);
    expect(state().selected).toBe(0);
    expect(state().shown[0]!.id).toBe("b");
    select(box, -1);
    expect(ids()).toEqual(["c"]);
    expect(state().inboxCache!.map((t) => t.unread)).toEqual([0, 0, 1]);
  });

  test("without the right to change mail the thread shows read but nothing is sent", async () => {
    await mount([thread("a", { unread: 1 })], {}, false);
    select(box, 0);
    expect(state().shown[0]!.unread).toBe(0);
    expect(sidecar.callsOf("thread.markRead")).toBe(0);
  });

  test("new mail above the open thread keeps it selected", async () => {
    await mount([thread("a"), thread("b")]);
    changeView(box, { kind: "mailbox" });
    select(box, 1);
    takeInboxList(box, [thread("new"), thread("a"), thread("b")]);
    expect(state().selected).toBe(2);
    expect(box.selection.getState().openId).toBe("b");
  });

  test("j and k stop at the ends", async () => {
    await mount([thread("a"), thread("b")]);
    changeView(box, { kind: "mailbox" });
    moveSelection(box, -1);
    expect(state().selected).toBe(0);
    moveSelection(box, 1);
    moveSelection(box, 1);
    expect(state().selected).toBe(1);
    moveSelection(box, -1);
    moveSelection(box, -1);
    expect(state().selected).toBe(0);
  });

  test("archiving the open thread opens the next one, which is marked read", async () => {
    await mount([thread("a"), thread("b", { unread: 1 }), thread("c")], {
      "thread.archive": () => null,
      "thread.markRead": () => null,
    });
    changeView(box, { kind: "mailbox" });
    select(box, 0);
    archiveThreadAt(box, 0);
    expect(ids()).toEqual(["b", "c"]);
    expect(box.selection.getState().openId).toBe("b");
    expect(paramsOf("thread.markRead")).toEqual([{ threadId: "b" }]);
    archiveThreadAt(box, 1); // the last: the new last is selected
    expect(box.selection.getState().openId).toBe("b");
    // The first archive went out when the second started; the second waits for its undo window.
    await settle();
    expect(state().loadedList!.map((t) => t.id)).toEqual(["b", "c"]);
    expect(ids()).toEqual(["b"]);
    flushPendingRemoval(box);
    await settle();
    expect(state().loadedList!.map((t) => t.id)).toEqual(["b"]);
  });

  test("showInSent selects the thread once the Sent list holds it", async () => {
    await mount([thread("a")], { "threads.byLabel": () => [thread("x"), thread("sent-1")] });
    showInSent(box, "sent-1");
    await settle();
    expect(state().view).toEqual({ kind: "system", id: "SENT", name: "Sent" });
    expect(box.selection.getState().openId).toBe("sent-1");
  });

  test("a row selected in the Drafts view goes to the draft flow and leaves no row selected", async () => {
    await mount([thread("a")], { "threads.byLabel": () => [thread("draft-1", { unread: 1 }), thread("draft-2")] });
    const opened: string[] = [];
    box.onOpenDraft((id) => opened.push(id));
    changeView(box, { kind: "system", id: "DRAFT", name: "Drafts", accountId: 1 });
    await settle();
    select(box, 1);
    expect(opened).toEqual(["draft-2"]);
    expect(state().selected).toBe(-1);
    expect(box.selection.getState().openId).toBeNull();
    moveSelection(box, 1);
    expect(opened).toEqual(["draft-2", "draft-1"]);
    expect(state().selected).toBe(-1);
    expect(sidecar.callsOf("thread.markRead")).toBe(0);
  });

  test("checked threads: range, check all, and a view change clears", async () => {
    await mount([thread("a"), thread("b"), thread("c"), thread("d")]);
    changeView(box, { kind: "mailbox" });
    toggleCheck(box, 0, false);
    toggleCheck(box, 2, true);
    expect([...state().checked.ids].sort()).toEqual(["a", "b", "c"]);
    checkAllShown(box);
    expect(state().checked.ids.size).toBe(4);
    setRowsChecked(box, 0, 1, false);
    expect([...state().checked.ids].sort()).toEqual(["c", "d"]);
    takeInboxList(box, [thread("a"), thread("d")]);
    expect([...state().checked.ids]).toEqual(["d"]);
    changeView(box, { kind: "inbox" });
    expect(state().checked.ids.size).toBe(0);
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
    const s = state();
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
    if (s.selected >= 0) expect(s.shown[s.selected]!.id).toBe(box.selection.getState().openId);
    if (s.inboxCache && s.loadedList && s.view.kind !== "system" && s.view.kind !== "label" && !s.searchText) {
      expect(s.inboxCache).toBe(s.loadedList);
    }
  }

  test.each(cases)("$name", async (c) => {
    unreadOnlyStore.set(!!c.unreadOnly);
    viewsUnreadOnlyStore.set(!!c.viewsUnreadOnly);
    if (c.accountFilter !== undefined) accountFilterStore.set(c.accountFilter);
    await mount(list(), { "thread.markRead": () => null, "threads.byLabel": () => list(), search: () => list() });
    changeView(box, c.view);
    await settle();
    if (c.search) {
      runSearch(box, c.search);
      await settle();
    }
    if (c.hidden) commitThreads(box, { list: { hiddenThreadIds: new Set(c.hidden) } });
    expectAsIfFilteredAfresh();
    const steps: (() => void)[] = [
      () => moveSelection(box, 1),
      () => moveSelection(box, 1),
      // The open thread is checked, then left: an unread-only list drops it from the checked set too.
      () => toggleCheck(box, state().selected, false),
      () => moveSelection(box, 1),
      () => moveSelection(box, -1),
      () => select(box, state().shown.length - 1),
      () => moveSelection(box, -1),
      () => select(box, -1),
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
    changeView(box, { kind: "label", id: "Label_1", name: "Work" });
    await vi.advanceTimersByTimeAsync(0);
    await loadFolderCounts(box);
    const asked = sidecar.callsOf("labels.unread");
    for (let i = 0; i < 10; i++) {
      archiveThreadAt(box, 0);
      await vi.advanceTimersByTimeAsync(200);
    }
    expect(state().folderCounts["1:Label_1"]).toBe(0);
    await vi.advanceTimersByTimeAsync(2299);
    expect(sidecar.callsOf("labels.unread")).toBe(asked);
    await vi.advanceTimersByTimeAsync(1);
    expect(sidecar.callsOf("labels.unread")).toBe(asked + 1);
  });

  test("leaving a folder view asks for the counts at once", async () => {
    await mount([thread("a")], { "threads.byLabel": () => [] });
    changeView(box, { kind: "label", id: "Label_1", name: "Work" });
    const before = sidecar.callsOf("labels.unread");
    changeView(box, { kind: "inbox" });
    expect(sidecar.callsOf("labels.unread")).toBe(before + 1);
  });
});

test("a translated preview from the reader reaches the open thread's row", async () => {
  await mount([thread("a", { unread: 1 })], { "thread.markRead": () => null });
  select(box, 0);
  window.dispatchEvent(new CustomEvent("quillpost:translated", { detail: { from: "German", text: "Hello" } }));
  expect(state().shown[0]!.translation).toEqual({ from: "German", text: "Hello" });
  expect(state().inboxCache![0]!.translation).toEqual({ from: "German", text: "Hello" });
});

describe("the error banner and the toast", () => {
  test("an error clears itself after 15000 ms, a new one restarting the time; a toast stays 2500 ms, one with an action 5000 ms", async () => {
    await mount([thread("a")]);
    vi.useFakeTimers();
    box.notices.showError("first");
    vi.advanceTimersByTime(10_000);
    box.notices.showError("second");
    vi.advanceTimersByTime(14_999);
    expect(state().error).toBe("second");
    vi.advanceTimersByTime(1);
    expect(state().error).toBeNull();

    const cases: [Parameters<MailboxType["notices"]["showToast"]>[0], number][] = [
      ["Undone", 2_500],
      [{ text: "Archived", action: { label: "Undo", run: () => {} } }, 5_000],
      [{ text: "Archived", action: { label: "Undo", run: () => {} }, ms: 10_000 }, 10_000],
    ];
    for (const [toast, ms] of cases) {
      box.notices.showToast(toast);
      vi.advanceTimersByTime(ms - 1);
      expect(state().toast).not.toBeNull();
      vi.advanceTimersByTime(1);
      expect(state().toast).toBeNull();
    }
    // A new toast replaces the old one and restarts the time.
    box.notices.showToast("one");
    vi.advanceTimersByTime(2_000);
    box.notices.showToast("two");
    vi.advanceTimersByTime(2_000);
    expect(state().toast?.text).toBe("two");
  });
});
