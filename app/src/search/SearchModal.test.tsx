import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";
import type { ThreadSummary } from "../mailbox/api";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const { sidecar: realSidecar } = await import("../core/sidecar");
const sidecar = realSidecar as unknown as FakeSidecar;
const { SearchModal } = await import("./SearchModal");
type Props = import("./SearchModal").SearchModalProps;

function thread(id: string, extra: Partial<ThreadSummary> = {}): ThreadSummary {
  return {
    id,
    subject: `Subject ${id}`,
    snippet: `About ${id}`,
    from_name: `Sender ${id}`,
    last_message_at: 1_700_000_000_000,
    unread: 0,
    ...extra,
  } as ThreadSummary;
}

// Answers `search` as the engine does from the whole list `find` gives: all
// of it without a limit, else the page asked for and whether more follow.
function engine(find: () => ThreadSummary[] | Promise<ThreadSummary[]>) {
  return async (params: Record<string, unknown> | undefined) => {
    const list = await find();
    if (typeof params?.limit !== "number") return list;
    const from = typeof params.offset === "number" ? params.offset : 0;
    return { threads: list.slice(from, from + params.limit), more: list.length > from + params.limit };
  };
}

// A task after the current one, by the timer React itself schedules with
// (taken before the tests replace the timers).
const nextTask = (globalThis as unknown as { setImmediate: (run: (value?: unknown) => void) => void }).setImmediate;

// A promise the test settles by hand.
function later<T>() {
  let settle!: (value: T) => void;
  let refuse!: (error: Error) => void;
  const promise = new Promise<T>((resolve, reject) => {
    settle = resolve;
    refuse = reject;
  });
  return { promise, settle, refuse };
}

function show(props: Partial<Props> = {}) {
  const calls = { open: vi.fn(), save: vi.fn(), close: vi.fn() };
  render(
    <SearchModal
      initialQuery=""
      canAsk={false}
      categoryIds={["receipts"]}
      resolveCategory={(id) => (id === "receipts" ? { chip: "", label: "Receipts" } : undefined)}
      onClose={calls.close}
      onOpen={calls.open}
      onSaveSmartFolder={calls.save}
      {...props}
    />,
  );
  return calls;
}

const field = () => screen.getByRole("textbox", { name: /Search|Describe/ }) as HTMLInputElement;
const type = (text: string) => fireEvent.change(field(), { target: { value: text } });
const key = (k: string, init: KeyboardEventInit = {}) => fireEvent.keyDown(field(), { key: k, ...init });
const flush = () => act(async () => {});
const searches = () => sidecar.calls.filter((c) => c.method === "search").map((c) => c.params?.q);

// jsdom lays nothing out; the virtual result list needs a pane with a size.
const laidOut = ["clientHeight", "offsetHeight", "clientWidth", "offsetWidth"] as const;

beforeEach(() => {
  for (const name of laidOut) Object.defineProperty(HTMLElement.prototype, name, { configurable: true, get: () => 600 });
  Object.defineProperty(Element.prototype, "scrollTo", { configurable: true, value: () => {} });
  vi.useFakeTimers();
  sidecar.methods = {};
  sidecar.calls.length = 0;
  sidecar.unexpected.length = 0;
  sidecar.setConn("connected");
});
afterEach(() => {
  cleanup();
  for (const name of laidOut) Reflect.deleteProperty(HTMLElement.prototype, name);
  Reflect.deleteProperty(Element.prototype, "scrollTo");
  vi.useRealTimers();
  expect(sidecar.unexpected).toEqual([]);
});

describe("live search", () => {
  test("typing fast sends one search for the final text, 150 ms after it", async () => {
    sidecar.answer({ search: engine(() => [thread("a")]) });
    show();
    type("inv");
    await act(async () => vi.advanceTimersByTime(100));
    type(" invoice ");
    await act(async () => vi.advanceTimersByTime(149));
    expect(searches()).toEqual([]);
    await act(async () => vi.advanceTimersByTime(1));
    expect(searches()).toEqual(["invoice"]);
    await flush();
    expect(screen.getByText("Subject a")).toBeTruthy();
  });

  test("a slow answer to an earlier text is never shown; the list is busy until the latest has come", async () => {
    const first = later<ThreadSummary[]>();
    const second = later<ThreadSummary[]>();
    const answers = [first, second];
    sidecar.answer({ search: engine(() => answers.shift()!.promise) });
    show();
    const busy = () => screen.getByRole("listbox", { name: "Search results" }).getAttribute("aria-busy");
    expect(busy()).toBe("false");
    type("old");
    expect(busy()).toBe("true");
    await act(async () => vi.advanceTimersByTime(150));
    type("new");
    await act(async () => vi.advanceTimersByTime(150));
    expect(busy()).toBe("true");
    await act(async () => second.settle([thread("new")]));
    expect(busy()).toBe("false");
    await act(async () => first.settle([thread("old")]));
    expect(busy()).toBe("false");
    expect(screen.queryByText("Subject old")).toBeNull();
    expect(screen.getByText("Subject new")).toBeTruthy();
  });

  test("a failed search shows no matches; a query ending in a colon asks for a value", async () => {
    sidecar.answer({
      search: engine(() => {
        throw new Error("down");
      }),
    });
    show();
    type("invoice");
    await act(async () => vi.advanceTimersByTime(150));
    expect(screen.getByText("No matches")).toBeTruthy();
    type("subject:");
    await act(async () => vi.advanceTimersByTime(150));
    expect(screen.getByText("Keep typing a value…")).toBeTruthy();
  });

  test("an answer arriving after the dialog closed changes nothing", async () => {
    const slow = later<ThreadSummary[]>();
    sidecar.answer({ search: engine(() => slow.promise) });
    show();
    type("invoice");
    await act(async () => vi.advanceTimersByTime(150));
    cleanup();
    await act(async () => slow.settle([thread("a")]));
    expect(screen.queryByText("Subject a")).toBeNull();
  });
});

test.each([
  ["from:", null],
  ["from:a", { field: "from", prefix: "a" }],
  ["From:a", null],
])("suggestions for %j", async (text, wanted) => {
  sidecar.answer({ search: engine(() => []), "search.suggest": () => ["ann@example.com"] });
  show();
  type(text);
  await act(async () => vi.advanceTimersByTime(119));
  expect(sidecar.callsOf("search.suggest")).toBe(0);
  await act(async () => vi.advanceTimersByTime(1));
  const asked = sidecar.calls.filter((c) => c.method === "search.suggest").map((c) => c.params);
  expect(asked).toEqual(wanted ? [wanted] : []);
});

test("a suggested sender completes with Tab", async () => {
  sidecar.answer({ search: engine(() => []), "search.suggest": () => ["ann@example.com"] });
  show();
  type("from:a");
  await act(async () => vi.advanceTimersByTime(150));
  expect(screen.getByTestId("search-mirror").textContent).toBe("from:ann@example.com");
  key("Tab");
  expect(field().value).toBe("from:ann@example.com ");
});

test("the cycle key shows the next alternative and the counter follows it", () => {
  show();
  type("a");
  expect(screen.getByText("§ 1/2")).toBeTruthy();
  key("§");
  expect(screen.getByText("§ 2/2")).toBeTruthy();
  key("Tab");
  expect(field().value).toBe("account:");
  type("after:");
  key("Tab");
  expect(field().value).toBe("after:");
});

test("Enter on the server row adds older threads once; opening then passes the merged list", async () => {
  const local = [thread("a"), thread("b")];
  sidecar.answer({
    search: engine(() => local),
    "search.server": () => ({ threads: [thread("b"), thread("old1"), thread("old2")], failed: [], capped: false, localOnly: false }),
  });
  const calls = show({ initialQuery: "invoice" });
  await act(async () => vi.advanceTimersByTime(150));
  key("ArrowUp");
  key("Enter");
  await flush();
  expect(sidecar.callsOf("search.server")).toBe(1);
  expect(screen.getAllByText("Added 2 from the server.").length).toBeGreaterThan(0);
  // The done block leaves the rows; the highlight stays on the first added thread.
  key("ArrowDown");
  key("Enter");
  expect(calls.open).toHaveBeenCalledWith("invoice", [...local, thread("old1"), thread("old2")], "old2", true);
});

test("a long result shows its first page and count, loads the next near the end, and hands over as incomplete", async () => {
  const all = Array.from({ length: 450 }, (_, i) => thread(`t${i}`));
  const count = later<{ count: number }>();
  sidecar.answer({ search: engine(() => all), "search.count": () => count.promise });
  const calls = show({ initialQuery: "invoice" });
  await act(async () => vi.advanceTimersByTime(150));
  const pages = () => sidecar.calls.filter((c) => c.method === "search").map((c) => c.params);
  expect(pages()).toEqual([{ q: "invoice", limit: 200, offset: 0 }]);
  expect(screen.getByText("200+")).toBeTruthy();
  await act(async () => vi.advanceTimersByTime(299));
  expect(sidecar.callsOf("search.count")).toBe(0);
  await act(async () => vi.advanceTimersByTime(1));
  expect(sidecar.calls.find((c) => c.method === "search.count")?.params).toEqual({ q: "invoice" });
  await act(async () => count.settle({ count: 450 }));
  expect(screen.getByText("450")).toBeTruthy();
  // Enter before the rest came: the list is told to fetch the whole result.
  key("Enter");
  expect(calls.open).toHaveBeenLastCalledWith("invoice", all.slice(0, 200), "t0", false);
  // Scrolled near the end of the loaded rows: the next page, once.
  const list = screen.getByRole("listbox", { name: "Search results" });
  Object.defineProperty(list, "scrollTop", { configurable: true, value: 190 * 58 });
  fireEvent.scroll(list);
  fireEvent.scroll(list);
  await flush();
  expect(pages().slice(1)).toEqual([{ q: "invoice", limit: 200, offset: 200 }]);
  expect(screen.getByText("Subject t199")).toBeTruthy();
  Object.defineProperty(list, "scrollTop", { configurable: true, value: 395 * 58 });
  fireEvent.scroll(list);
  await flush();
  expect(pages().slice(2)).toEqual([{ q: "invoice", limit: 200, offset: 400 }]);
  expect(screen.getByText("Subject t400")).toBeTruthy();
  expect(screen.getByText("450")).toBeTruthy();
  key("Enter");
  expect(calls.open).toHaveBeenLastCalledWith("invoice", all, "t0", true);
});

// The engine keeps what the server search finds, so a count it answers after
// that already holds those threads: the figure must count each thread once,
// whichever answer comes first.
test.each([
  ["the count answers before the server search runs", "count-then-server"],
  ["the server search adds before the count is asked", "server-then-count"],
  ["the server search answers while the count is out", "server-during-count"],
] as const)("the match count holds the server's threads once when %s", async (_, order) => {
  const local = Array.from({ length: 300 }, (_, i) => thread(`t${i}`));
  let kept = false;
  const counts: { at: number; answer: ReturnType<typeof later<{ count: number }>> }[] = [];
  sidecar.answer({
    search: engine(() => local),
    "search.count": () => {
      const answer = later<{ count: number }>();
      counts.push({ at: kept ? 302 : 300, answer });
      return answer.promise;
    },
    "search.server": () => {
      kept = true;
      return { threads: [thread("old1"), thread("old2")], failed: [], capped: false, localOnly: false };
    },
  });
  show({ initialQuery: "invoice" });
  await act(async () => vi.advanceTimersByTime(150));
  const runServer = async () => {
    key("ArrowUp");
    key("Enter");
    await flush();
    expect(screen.getAllByText("Added 2 from the server.").length).toBeGreaterThan(0);
  };
  const answerCount = (i: number) => act(async () => counts[i]!.answer.settle({ count: counts[i]!.at }));
  if (order === "server-then-count") {
    await runServer();
    await act(async () => vi.advanceTimersByTime(300));
    await answerCount(0);
    expect(counts).toHaveLength(1);
  } else {
    await act(async () => vi.advanceTimersByTime(300));
    if (order === "count-then-server") {
      await answerCount(0);
      expect(screen.getByText("300")).toBeTruthy();
    }
    await runServer();
    // Asked again after the threads were kept; until then the rows loaded show.
    expect(counts).toHaveLength(2);
    expect(screen.getByText("202+")).toBeTruthy();
    if (order === "server-during-count") await answerCount(0);
    await answerCount(1);
  }
  expect(screen.getByText("302")).toBeTruthy();
  expect(sidecar.callsOf("search.server")).toBe(1);
});

test("a text changed before its count was asked is never counted", async () => {
  const all = Array.from({ length: 300 }, (_, i) => thread(`t${i}`));
  sidecar.answer({ search: engine(() => all), "search.count": () => ({ count: 300 }) });
  show({ initialQuery: "invoice" });
  await act(async () => vi.advanceTimersByTime(150));
  type("invoices");
  await act(async () => vi.advanceTimersByTime(150));
  await act(async () => vi.advanceTimersByTime(300));
  expect(sidecar.calls.filter((c) => c.method === "search.count").map((c) => c.params?.q)).toEqual(["invoices"]);
  expect(screen.getByText("300")).toBeTruthy();
});

test("a page that fails stops the loading and the list still gets the whole result", async () => {
  const all = Array.from({ length: 300 }, (_, i) => thread(`t${i}`));
  let fail = false;
  sidecar.answer({
    search: engine(() => {
      if (fail) throw new Error("down");
      return all;
    }),
    "search.count": () => {
      throw new Error("slow");
    },
  });
  const calls = show({ initialQuery: "invoice" });
  await act(async () => vi.advanceTimersByTime(450));
  // Counting failed: the loaded rows and a "+" stay.
  expect(screen.getByText("200+")).toBeTruthy();
  fail = true;
  const list = screen.getByRole("listbox", { name: "Search results" });
  Object.defineProperty(list, "scrollTop", { configurable: true, value: 190 * 58 });
  fireEvent.scroll(list);
  await flush();
  fireEvent.scroll(list);
  await flush();
  expect(sidecar.callsOf("search")).toBe(2);
  key("Enter");
  expect(calls.open).toHaveBeenLastCalledWith("invoice", all.slice(0, 200), "t0", false);
});

test("only a pointer that moves on the screen takes the highlight from the arrow keys", async () => {
  const list = [thread("a"), thread("b"), thread("c")];
  sidecar.answer({ search: engine(() => list) });
  const calls = show({ initialQuery: "invoice" });
  await act(async () => vi.advanceTimersByTime(150));
  const rowOf = (id: string) => screen.getByText(`Subject ${id}`);
  key("ArrowDown");
  key("ArrowDown");
  // Rows scrolled under a resting pointer: moves at one place, some with a movement.
  fireEvent.mouseMove(rowOf("a"), { screenX: 40, screenY: 300, movementY: 3 });
  fireEvent.mouseMove(rowOf("b"), { screenX: 40, screenY: 300, movementY: 2 });
  key("Enter");
  expect(calls.open).toHaveBeenLastCalledWith("invoice", list, "c", true);
  // The user moves it.
  fireEvent.mouseMove(rowOf("a"), { screenX: 42, screenY: 290 });
  key("Enter");
  expect(calls.open).toHaveBeenLastCalledWith("invoice", list, "a", true);
});

describe("Enter", () => {
  test("on an empty query inserts the highlighted filter", () => {
    show();
    key("ArrowDown");
    key("ArrowDown");
    key("ArrowDown");
    key("Enter");
    expect(field().value).toBe("is:unread ");
  });

  test("with results opens the highlighted one with the whole list", async () => {
    const list = [thread("a"), thread("b", { category: "receipts", unread: 1 })];
    sidecar.answer({ search: engine(() => list) });
    const calls = show({ initialQuery: " invoice " });
    await act(async () => vi.advanceTimersByTime(150));
    expect(screen.getByText("Receipts")).toBeTruthy();
    key("ArrowDown");
    key("Enter");
    expect(calls.open).toHaveBeenCalledWith("invoice", list, "b", true);
    fireEvent.click(screen.getByRole("button", { name: "Save as view" }));
    expect(calls.save).toHaveBeenCalledWith("invoice");
  });

  test("in ask mode asks with the highlighted example and builds the query", async () => {
    sidecar.answer({
      "search.ask": () => ({ query: "type:pdf after:7d", summary: "Mail with a PDF." }),
      search: engine(() => [thread("p")]),
    });
    show({ canAsk: true });
    fireEvent.click(screen.getByRole("button", { name: "Ask" }));
    expect(screen.getByText("1 AI request per message")).toBeTruthy();
    key("ArrowDown");
    key("ArrowDown");
    key("Enter");
    await flush();
    expect(sidecar.calls.find((c) => c.method === "search.ask")?.params).toEqual({
      turns: [{ role: "user", text: "Anything with a PDF from this week" }],
    });
    expect(screen.getByText("Mail with a PDF.")).toBeTruthy();
    await act(async () => vi.advanceTimersByTime(150));
    expect(searches()).toEqual(["type:pdf after:7d"]);
    // A refinement carries the earlier exchange.
    sidecar.answer({ "search.ask": () => ({ query: "type:pdf after:7d is:unread", summary: "" }) });
    type("only unread");
    key("Enter");
    await flush();
    expect(sidecar.calls.filter((c) => c.method === "search.ask")[1]?.params).toEqual({
      turns: [
        { role: "user", text: "Anything with a PDF from this week" },
        { role: "search", text: "type:pdf after:7d" },
        { role: "user", text: "only unread" },
      ],
    });
    fireEvent.click(screen.getByRole("button", { name: "type:pdf after:7d is:unread" }));
    expect(field().value).toBe("type:pdf after:7d is:unread");
  });

  test("a failed question shows its text and keeps the query", async () => {
    sidecar.answer({
      "search.ask": () => {
        throw new Error("AI is busy");
      },
    });
    show({ canAsk: true });
    fireEvent.click(screen.getByRole("button", { name: "Ask" }));
    type("something");
    key("Enter");
    await flush();
    expect(screen.getByText("AI is busy")).toBeTruthy();
  });

  test("without asking allowed there is no mode button", () => {
    show();
    expect(screen.queryByRole("button", { name: "Ask" })).toBeNull();
  });
});

// The answer for the completed text has come, but the screen still shows
// the rows of the shorter text when Enter lands: the rows handed over must
// be the ones that answer the text handed over.
test("just after the answer for a changed text, before it is drawn, hands over that answer", async () => {
  const wider = [thread("a"), thread("b"), thread("c")];
  const exact = later<ThreadSummary[]>();
  const answers = [Promise.resolve(wider), exact.promise];
  sidecar.answer({ search: engine(() => answers.shift() ?? [thread("a")]), "search.suggest": () => [] });
  const calls = show({ initialQuery: "from:an" });
  await act(async () => vi.advanceTimersByTime(150));
  expect(screen.getByText("Subject c")).toBeTruthy();
  type("from:ann@example.com ");
  await act(async () => vi.advanceTimersByTime(150));
  expect(searches()).toEqual(["from:an", "from:ann@example.com"]);
  // The answer comes outside any event, as from the socket, so React draws
  // it on a later task, and the key press lands first. Outside act, so
  // React keeps its own timing; jsdom keeps the last event it fired as the
  // current one, which would make React draw at once, so none is current.
  const env = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };
  env.IS_REACT_ACT_ENVIRONMENT = false;
  const currentEvent = Object.getOwnPropertyDescriptor(window, "event");
  Object.defineProperty(window, "event", { configurable: true, get: () => undefined });
  const settled = async () => {
    for (let i = 0; i < 20; i++) await Promise.resolve();
  };
  try {
    exact.settle([thread("a")]);
    await settled();
    expect(screen.queryByText("Subject c")).not.toBeNull();
    field().dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));
    await settled();
    // React's own task draws the answer, still outside act.
    await new Promise((resolve) => nextTask(resolve));
  } finally {
    Reflect.deleteProperty(window, "event");
    if (currentEvent) Object.defineProperty(window, "event", currentEvent);
    env.IS_REACT_ACT_ENVIRONMENT = true;
  }
  const handed = calls.open.mock.calls.at(-1) as [string, ThreadSummary[], string] | undefined;
  expect(handed?.[0]).toBe("from:ann@example.com");
  expect(handed?.[1].map((t) => t.id)).toEqual(["a"]);
});
