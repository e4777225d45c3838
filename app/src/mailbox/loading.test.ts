// @vitest-environment jsdom
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";
import type { ThreadSummary } from "./api";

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
const { changeView } = await import("./loading");
const { openSearchResults, runSearch } = await import("./searchBox");
const { answerMount, thread } = await import("./testFixtures");
type View = import("./views").View;

let stop: (() => void) | undefined;
const flush = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers();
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

// The view's own list is still on its way when a search takes the list over;
// arriving later, it must not replace the results the list shows.
test.each<[string, View, string]>([
  ["a folder", { kind: "label", id: "Label_1", name: "Work" }, "threads.byLabel"],
  ["Starred", { kind: "starred" }, "threads.starred"],
  ["a saved view", { kind: "smart", id: "s1", name: "Bills", query: "invoice" }, "search"],
])("the late list of %s leaves the search results the list shows", async (_, view, method) => {
  let release = (_: ThreadSummary[]) => {};
  const late = () => new Promise<ThreadSummary[]>((resolve) => (release = resolve));
  const found = [thread("found")];
  answerMount(sidecar, [thread("inbox")], {
    "calendar.replies": () => null,
    "offers.check": () => null,
    [method]: (p) => (p?.localOnly ? [] : p?.q === "report" ? found : late()),
    ...(method === "search" ? {} : { search: () => found }),
  });
  const box = new Mailbox({ canModify: true, canSend: true });
  stop = startMailbox(box, new MailboxSync(box));
  await flush();
  for (const takeOver of [() => openSearchResults(box, "report", found), () => runSearch(box, "report")]) {
    changeView(box, view);
    await flush();
    takeOver();
    await flush();
    release([thread("own1"), thread("own2")]);
    await flush();
    expect(box.list.getState().shown.map((t) => t.id)).toEqual(["found"]);
  }
});
