// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});
vi.mock("../settings/newMailNotice", () => ({ notifyNewMail: vi.fn() }));

const { sidecar: realSidecar } = await import("../core/sidecar");
const sidecar = realSidecar as unknown as FakeSidecar;
const { notifyNewMail } = await import("../settings/newMailNotice");
const { Mailbox } = await import("./model/Mailbox");
const { incrementalSyncIntervalMs, MailboxSync } = await import("./sync");
const { startMailbox } = await import("./screenLife");
const { changeView } = await import("./loading");
const { select } = await import("./selecting");
const { answerMount, thread } = await import("./testFixtures");
type MailboxType = import("./model/Mailbox").Mailbox;
type SyncType = import("./sync").MailboxSync;
type SyncDelta = import("./api").SyncDelta;

let box: MailboxType;
let sync: SyncType;
let stop: (() => void) | undefined;

// Everything the stores hold, as one record.
const state = () => ({ ...box.list.getState(), ...box.selection.getState(), ...box.notices.getState(), ...box.syncStatus.getState() });
let lookForNew: number;
const countLook = () => lookForNew++;

const flush = () => vi.advanceTimersByTimeAsync(0);

async function mount(more: Parameters<typeof answerMount>[2] = {}) {
  answerMount(sidecar, [thread("a", { unread: 1 })], {
    "calendar.replies": () => null,
    "offers.check": () => null,
    ...more,
  });
  box = new Mailbox({ canModify: true, canSend: true });
  sync = new MailboxSync(box);
  stop = startMailbox(box, sync);
  await flush();
}

beforeEach(() => {
  vi.useFakeTimers();
  sidecar.reset();
  sidecar.setConn("connected");
  localStorage.clear();
  lookForNew = 0;
  window.addEventListener("quillpost:look-for-new", countLook);
  vi.mocked(notifyNewMail).mockClear();
});

afterEach(() => {
  stop?.();
  stop = undefined;
  window.removeEventListener("quillpost:look-for-new", countLook);
  vi.useRealTimers();
  expect(sidecar.unexpected).toEqual([]);
});

describe("the incremental check", () => {
  test("runs every 30 s and on window focus, but not at mount", async () => {
    await mount({ "sync.incremental": () => ({ changed: 0, fullResync: false }) });
    expect(sidecar.callsOf("sync.incremental")).toBe(0);
    await vi.advanceTimersByTimeAsync(incrementalSyncIntervalMs);
    expect(sidecar.callsOf("sync.incremental")).toBe(1);
    window.dispatchEvent(new Event("focus"));
    await flush();
    expect(sidecar.callsOf("sync.incremental")).toBe(2);
    expect(sidecar.callsOf("snoozes.list")).toBe(3); // at mount and after each check
    expect(sidecar.callsOf("calendar.replies")).toBe(2);
  });

  test("reloads the list only for changes, a full resync or a changed version", async () => {
    const answers: SyncDelta[] = [
      { changed: 0, fullResync: false, version: "v1" }, // remembered, nothing reloaded
      { changed: 0, fullResync: false, version: "v1" }, // same version
      { changed: 0, fullResync: false }, // no version: never a change, v1 stays
      { changed: 0, fullResync: false, version: "v1" },
      { changed: 0, fullResync: false, version: "v2" }, // changed
      { changed: 2, fullResync: false, version: "v2" },
      { changed: 0, fullResync: true, version: "v2" },
    ];
    await mount({ "sync.incremental": () => answers.shift() });
    const lists = () => sidecar.callsOf("threads.list");
    const counts = () => sidecar.callsOf("labels.unread");
    const reloads: [number, number][] = [];
    for (let i = 0; i < 7; i++) {
      const before: [number, number] = [lists(), counts()];
      await sync.incrementalSync(false);
      await flush();
      reloads.push([lists() - before[0], counts() - before[1]]);
    }
    expect(reloads).toEqual([
      [0, 0],
      [0, 0],
      [0, 0],
      [0, 0],
      [1, 1],
      [1, 1],
      [1, 1],
    ]);
  });

  test("a mail notice shows the notification and checks; during a check it adds no second one", async () => {
    let finish!: (d: SyncDelta) => void;
    await mount({ "sync.incremental": () => new Promise<SyncDelta>((r) => (finish = r)) });
    const push = { count: 1, from: "Ann", subject: "Hi", woke: 0, reminded: 0 };
    sidecar.pushMail(push);
    await flush();
    expect(sidecar.callsOf("sync.incremental")).toBe(1);
    sidecar.pushMail(push);
    await flush();
    expect(notifyNewMail).toHaveBeenCalledTimes(2);
    expect(sidecar.callsOf("sync.incremental")).toBe(1);
    finish({ changed: 1, fullResync: false });
    await flush();
    expect(sidecar.callsOf("threads.list")).toBe(2);
    expect(state().checking).toBe(false);
  });

  test("a failing periodic check is silent; a manual refresh shows the error", async () => {
    await mount({
      "sync.incremental": () => {
        throw new Error("no connection to the server");
      },
    });
    await sync.incrementalSync(false);
    expect(state().error).toBeNull();
    await sync.manualRefresh();
    expect(state().error).toBe("no connection to the server");
    expect(lookForNew).toBe(1);
  });

  test("a manual refresh in a folder view reloads the folder even when nothing changed", async () => {
    await mount({
      "sync.incremental": () => ({ changed: 0, fullResync: false }),
      "threads.byLabel": () => [thread("f")],
    });
    changeView(box, { kind: "label", id: "Label_1", name: "Work" });
    await flush();
    const before = sidecar.callsOf("threads.byLabel");
    await sync.manualRefresh();
    expect(sidecar.callsOf("threads.byLabel")).toBe(before + 2);
  });
});

describe("the full fetch", () => {
  test("never runs beside a check, though the picks are still asked for", async () => {
    let finish!: (d: SyncDelta) => void;
    await mount({ "sync.incremental": () => new Promise<SyncDelta>((r) => (finish = r)), "sync.run": () => ({ synced: 0 }) });
    void sync.incrementalSync(false);
    await flush();
    await sync.fullSync();
    expect(sidecar.callsOf("sync.run")).toBe(0);
    expect(sidecar.callsOf("offers.check")).toBe(1);
    expect(lookForNew).toBe(1);
    finish({ changed: 0, fullResync: false });
    await flush();
    await sync.fullSync();
    expect(sidecar.callsOf("sync.run")).toBe(1);
  });

  test("from a folder it goes to Arrivals like any view change; the folder never becomes the inbox", async () => {
    let fetched!: () => void;
    await mount({
      "threads.byLabel": () => [thread("folder-1"), thread("folder-2")],
      "sync.run": () => new Promise((r) => (fetched = () => r({ synced: 1 }))),
    });
    changeView(box, { kind: "label", id: "Label_1", name: "Work" });
    await flush();
    select(box, 1);
    const run = sync.fullSync();
    await flush();
    expect(state().fetching).toBe(true);
    fetched();
    await run;
    const s = state();
    expect(s.view).toEqual({ kind: "inbox" });
    expect(s.selected).toBe(-1);
    expect(s.inboxCache!.map((t) => t.id)).toEqual(["a"]);
    expect(s.fetching).toBe(false);
  });

  test("a failing fetch shows its error and reloads nothing", async () => {
    await mount({
      "sync.run": () => {
        throw new Error("Gmail refused the sign-in");
      },
    });
    await sync.fullSync();
    expect(state().error).toBe("Gmail refused the sign-in");
    expect(sidecar.callsOf("threads.list")).toBe(1);
  });
});

describe("the folder notice", () => {
  test("reloads the matching Sent view from the store, for all accounts or the notice's", async () => {
    await mount({ "threads.byLabel": (p) => (p!.localOnly ? [thread("stored")] : [thread("live")]) });
    changeView(box, { kind: "system", id: "SENT", name: "Sent", accountId: 2 });
    await flush();
    const asked = () => sidecar.callsOf("threads.byLabel");
    let before = asked();
    sidecar.pushFolder({ kind: "sent", accountId: 1 });
    sidecar.pushFolder({ kind: "trash", accountId: 2 });
    await flush();
    expect(asked()).toBe(before);

    changeView(box, { kind: "system", id: "SENT", name: "Sent" });
    await flush();
    before = asked();
    const counts = sidecar.callsOf("labels.unread");
    sidecar.pushFolder({ kind: "sent", accountId: 1 });
    await flush();
    expect(sidecar.calls.at(-1)).toEqual({ method: "threads.byLabel", params: { labelId: "SENT", rows: 100, localOnly: true } });
    expect(asked()).toBe(before + 1);
    expect(state().shown.map((t) => t.id)).toEqual(["stored"]);
    await vi.advanceTimersByTimeAsync(2500);
    expect(sidecar.callsOf("labels.unread")).toBe(counts + 1);
  });
});
