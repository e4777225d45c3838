import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { SidecarClient, type SidecarSocket } from "./client";
import type { ConnectionSnapshot } from "./types";

class FakeSocket implements SidecarSocket {
  readyState = 0;
  sent: Record<string, unknown>[] = [];
  onopen: ((ev: unknown) => void) | null = null;
  onmessage: ((ev: { data: unknown }) => void) | null = null;
  onerror: ((ev: unknown) => void) | null = null;
  onclose: ((ev: unknown) => void) | null = null;
  constructor(readonly url: string) {}
  send(data: string) {
    this.sent.push(JSON.parse(data) as Record<string, unknown>);
  }
  open() {
    this.readyState = 1;
    this.onopen?.({});
  }
  receive(frame: unknown) {
    this.onmessage?.({ data: typeof frame === "string" ? frame : JSON.stringify(frame) });
  }
  drop() {
    this.readyState = 3;
    this.onerror?.({});
    this.onclose?.({});
  }
  // The page closes it; its close event may come much later, or never (a stopped sidecar).
  closedByPage = false;
  close() {
    this.closedByPage = true;
    this.readyState = 2;
  }
  ofType(type: string) {
    return this.sent.filter((f) => f.type === type);
  }
}

let sockets: FakeSocket[];
let handshake: ReturnType<typeof vi.fn<() => Promise<unknown>>>;
let clock: number;
let client: SidecarClient;
let snapshots: ConnectionSnapshot[];

const flush = () => vi.advanceTimersByTimeAsync(0);
const last = () => sockets[sockets.length - 1]!;

async function connect(): Promise<FakeSocket> {
  await flush();
  const ws = last();
  ws.open();
  ws.receive({ type: "welcome", version: "test" });
  return ws;
}

beforeEach(() => {
  vi.useFakeTimers();
  sockets = [];
  clock = 1000;
  handshake = vi.fn(() => Promise.resolve({ port: 41234, token: "s3cret", pid: 7 }));
  client = new SidecarClient({
    fetchHandshake: handshake,
    openSocket: (url) => {
      const ws = new FakeSocket(url);
      sockets.push(ws);
      return ws;
    },
    now: () => clock,
  });
  snapshots = [];
  client.subscribe((s) => snapshots.push(s));
  client.start();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("connecting", () => {
  test("opens the handshake's port, says hello with its token, and is connected at welcome", async () => {
    await flush();
    expect(sockets).toHaveLength(1);
    expect(last().url).toBe("ws://127.0.0.1:41234");
    last().open();
    expect(last().sent).toEqual([{ type: "hello", token: "s3cret" }]);
    expect(snapshots.at(-1)).toEqual({ conn: "connecting", welcome: null, rttMs: null });
    last().receive({ type: "welcome", version: "test" });
    expect(snapshots.at(-1)).toEqual({ conn: "connected", welcome: { type: "welcome", version: "test" }, rttMs: null });
  });

  test("start a second time does nothing", async () => {
    client.start();
    await flush();
    expect(handshake).toHaveBeenCalledTimes(1);
    expect(sockets).toHaveLength(1);
  });

  test("a subscriber added while connected hears the state at once", async () => {
    await connect();
    const heard: ConnectionSnapshot[] = [];
    const stop = client.subscribe((s) => heard.push(s));
    expect(heard).toEqual([{ conn: "connected", welcome: { type: "welcome", version: "test" }, rttMs: null }]);
    stop();
  });

  test("without a handshake it waits and tries again every second, forever", async () => {
    const refused = vi.fn(() => Promise.reject(new Error("sidecar-not-ready")));
    const waiting = new SidecarClient({ fetchHandshake: refused, openSocket: () => { throw new Error("unused"); } });
    const states: string[] = [];
    waiting.subscribe((s) => states.push(s.conn));
    waiting.start();
    await vi.advanceTimersByTimeAsync(3500);
    expect(refused).toHaveBeenCalledTimes(4);
    expect(states).toEqual([
      "connecting", "connecting", "waiting-sidecar", "connecting", "waiting-sidecar",
      "connecting", "waiting-sidecar", "connecting", "waiting-sidecar",
    ]);
  });

  test.each([
    ["not an object", "41234"],
    ["null", null],
    ["no port", { token: "t" }],
    ["a port that is text", { port: "41234", token: "t" }],
    ["a port out of range", { port: 70000, token: "t" }],
    ["a fractional port", { port: 4.5, token: "t" }],
  ])("a handshake with %s counts as none and is retried", async (_name, value) => {
    await connect(); // the first, good attempt
    handshake.mockResolvedValue(value);
    last().drop();
    await vi.advanceTimersByTimeAsync(1000);
    expect(client.conn).toBe("waiting-sidecar");
    handshake.mockResolvedValue({ port: 41235, token: "t2" });
    await vi.advanceTimersByTimeAsync(1000);
    expect(last().url).toBe("ws://127.0.0.1:41235");
    expect(sockets).toHaveLength(2);
  });

  test("a socket that cannot be created counts as a failed attempt", async () => {
    const failing = new SidecarClient({
      fetchHandshake: () => Promise.resolve({ port: 1, token: "t" }),
      openSocket: () => {
        throw new SyntaxError("bad url");
      },
    });
    failing.start();
    await flush();
    expect(failing.conn).toBe("waiting-sidecar");
  });
});

describe("pings", () => {
  test("one at welcome and one every 3000 ms; each pong sets the round trip and tells subscribers", async () => {
    const ws = await connect();
    expect(ws.ofType("ping")).toEqual([{ type: "ping", t: 1000 }]);
    clock = 1012.6;
    ws.receive({ type: "pong", t: 1000 });
    expect(snapshots.at(-1)).toMatchObject({ conn: "connected", rttMs: 13 });
    await vi.advanceTimersByTimeAsync(2999);
    expect(ws.ofType("ping")).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(ws.ofType("ping")).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(6000);
    expect(ws.ofType("ping")).toHaveLength(4);
  });

  test("a second welcome restarts the pings instead of adding a second timer", async () => {
    const ws = await connect();
    await vi.advanceTimersByTimeAsync(1500);
    ws.receive({ type: "welcome" });
    expect(ws.ofType("ping")).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(9000);
    expect(ws.ofType("ping")).toHaveLength(5);
  });

  test("no pings after the socket closed", async () => {
    const ws = await connect();
    ws.drop();
    await vi.advanceTimersByTimeAsync(9000);
    expect(ws.ofType("ping")).toHaveLength(1);
  });
});

describe("a sidecar that stops answering", () => {
  test.each([
    { name: "no pong within 15 s of a ping", welcome: true, pongs: false, gaveUpAt: 15_000 },
    { name: "no welcome within 15 s of the socket", welcome: false, pongs: false, gaveUpAt: 15_000 },
  ])("$name: the socket is closed, pending calls fail and the client waits, then tries again", async (c) => {
    await flush();
    const ws = last();
    ws.open();
    if (c.welcome) ws.receive({ type: "welcome" });
    const pending = c.welcome ? client.call("thread.get", { threadId: "t1" }) : null;
    const failed = pending?.then(
      () => "answered",
      (err: Error) => err.message,
    );
    await vi.advanceTimersByTimeAsync(c.gaveUpAt - 1);
    expect(ws.closedByPage).toBe(false);
    expect(snapshots.at(-1)!.conn).toBe(c.welcome ? "connected" : "connecting");
    await vi.advanceTimersByTimeAsync(1);
    expect(ws.closedByPage).toBe(true);
    expect(snapshots.at(-1)).toMatchObject({ conn: "waiting-sidecar", welcome: null, rttMs: null });
    if (failed) expect(await failed).toBe("sidecar disconnected");
    // Its late close event changes nothing; the next attempt comes 1000 ms later.
    ws.drop();
    await vi.advanceTimersByTimeAsync(1000);
    expect(sockets).toHaveLength(2);
    await connect();
    expect(snapshots.at(-1)!.conn).toBe("connected");
  });

  test("pongs that keep coming keep the connection however long it lasts", async () => {
    const ws = await connect();
    for (let i = 0; i < 40; i++) {
      const ping = ws.ofType("ping").at(-1)!;
      ws.receive({ type: "pong", t: ping.t });
      await vi.advanceTimersByTimeAsync(3000);
    }
    expect(ws.closedByPage).toBe(false);
    expect(snapshots.at(-1)!.conn).toBe("connected");
  });

  test("a pong that comes late but within 15 s keeps it", async () => {
    const ws = await connect();
    await vi.advanceTimersByTimeAsync(14_000);
    ws.receive({ type: "pong", t: 1000 });
    await vi.advanceTimersByTimeAsync(15_999);
    expect(ws.closedByPage).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    // The ping sent at 15 s has gone unanswered for 15 s.
    expect(ws.closedByPage).toBe(true);
  });
});

describe("requests", () => {
  test("ids start at 1 and are never reused, also across reconnects; refused calls use none", async () => {
    await expect(client.call("auth.status")).rejects.toThrow("sidecar not connected");
    let ws = await connect();
    void client.call("a").catch(() => {});
    void client.call("b").catch(() => {});
    ws.drop();
    await expect(client.call("c")).rejects.toThrow("sidecar not connected");
    await vi.advanceTimersByTimeAsync(1000);
    ws = last();
    ws.open();
    // Between open and welcome requests are refused.
    await expect(client.call("d")).rejects.toThrow("sidecar not connected");
    ws.receive({ type: "welcome" });
    void client.call("e");
    const ids = sockets.flatMap((s) => s.ofType("rpc").map((f) => [f.method, f.id]));
    expect(ids).toEqual([
      ["a", 1],
      ["b", 2],
      ["e", 3],
    ]);
  });

  test("answers are matched by id in any order; an unknown id is ignored", async () => {
    const ws = await connect();
    const first = client.call("one");
    const second = client.call("two");
    ws.receive({ type: "rpc-result", id: 99, result: "stray" });
    ws.receive({ type: "rpc-result", id: 2, result: { n: 2 } });
    ws.receive({ type: "rpc-result", id: 1, result: [1] });
    await expect(first).resolves.toEqual([1]);
    await expect(second).resolves.toEqual({ n: 2 });
  });

  test.each([
    ["a message", { message: "No such thread" }, "No such thread"],
    ["an empty message", { message: "" }, ""],
    ["no message", {}, "rpc error"],
    ["no error at all", undefined, "rpc error"],
  ])("an error answer with %s", async (_name, error, text) => {
    const ws = await connect();
    const call = client.call("thread.get", { id: "t1" });
    ws.receive({ type: "rpc-error", id: 1, ...(error === undefined ? {} : { error }) });
    await expect(call).rejects.toThrow(new Error(text));
  });

  test("params: no key without them; undefined keys left out, null kept", async () => {
    const ws = await connect();
    void client.call("labels.list");
    void client.call("thread.list", { accountId: undefined, view: "inbox", cursor: null, nested: { a: undefined, b: 1 } });
    expect(ws.ofType("rpc")).toEqual([
      { type: "rpc", id: 1, method: "labels.list" },
      { type: "rpc", id: 2, method: "thread.list", params: { view: "inbox", cursor: null, nested: { b: 1 } } },
    ]);
  });

  test("a drop rejects every pending request; they are not sent again and late answers are ignored", async () => {
    let ws = await connect();
    const calls = [client.call("a"), client.call("b"), client.call("c")];
    ws.drop();
    for (const call of calls) await expect(call).rejects.toThrow("sidecar disconnected");
    expect(snapshots.at(-1)).toEqual({ conn: "waiting-sidecar", welcome: null, rttMs: null });
    ws.receive({ type: "rpc-result", id: 1, result: "late" });
    await vi.advanceTimersByTimeAsync(999);
    expect(sockets).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(handshake).toHaveBeenCalledTimes(2);
    ws = last();
    ws.open();
    ws.receive({ type: "welcome" });
    expect(ws.ofType("rpc")).toEqual([]);
    expect(client.conn).toBe("connected");
  });
});

describe("frames", () => {
  test("notices reach their listeners with the whole frame; picks with no argument", async () => {
    const ws = await connect();
    const mail = vi.fn();
    const folder = vi.fn();
    const picks = vi.fn();
    const stopMail = client.onMail(mail);
    client.onFolder(folder);
    client.onPicks(picks);
    const mailFrame = { type: "event", event: "mail", count: 2, from: "Ann", subject: "Hi", woke: 0, reminded: 0 };
    ws.receive(mailFrame);
    ws.receive({ type: "event", event: "folder", kind: "sent", accountId: 3 });
    ws.receive({ type: "event", event: "picks", id: "x" });
    ws.receive({ type: "event", event: "weather" });
    expect(mail).toHaveBeenCalledWith(mailFrame);
    expect(folder).toHaveBeenCalledWith({ type: "event", event: "folder", kind: "sent", accountId: 3 });
    expect(picks).toHaveBeenCalledTimes(1);
    expect(picks.mock.calls[0]).toEqual([]);
    stopMail();
    ws.receive(mailFrame);
    expect(mail).toHaveBeenCalledTimes(1);
  });

  test("a listener that throws does not keep the next from hearing", async () => {
    const ws = await connect();
    const heard = vi.fn();
    client.onMail(() => {
      throw new Error("boom");
    });
    client.onMail(heard);
    ws.receive({ type: "event", event: "mail", count: 1 });
    expect(heard).toHaveBeenCalledTimes(1);
    expect(() => vi.runOnlyPendingTimers()).toThrow("boom");
  });

  test("text that is not JSON, and frames of unknown types, are dropped; the connection stays", async () => {
    const ws = await connect();
    const call = client.call("x");
    ws.receive("not json{");
    ws.receive("42");
    ws.receive({ type: "mystery", id: 1 });
    expect(client.conn).toBe("connected");
    ws.receive({ type: "rpc-result", id: 1, result: true });
    await expect(call).resolves.toBe(true);
  });
});
