// The page's one connection to the sidecar: handshake, hello/welcome, pings,
// requests matched to answers by id, pushed notices, and a reconnect after
// every drop.
import { connectTarget, fetchHandshake } from "./handshake";
import type {
  ConnectionSnapshot,
  ConnectionState,
  FolderPush,
  MailPush,
  WelcomeFrame,
} from "./types";

export const retryDelayMs = 1000;
export const pingIntervalMs = 3000;
// A stopped sidecar keeps its socket open and never answers: no welcome within
// this long of the socket, or no pong within this long of a ping, and the
// socket is given up like a closed one.
export const answerTimeoutMs = 15_000;

const socketOpen = 1; // WebSocket.OPEN

// The part of a WebSocket the client uses, so tests can hand it a fake.
export interface SidecarSocket {
  readonly readyState: number;
  send(data: string): void;
  onopen: ((ev: unknown) => void) | null;
  onmessage: ((ev: { data: unknown }) => void) | null;
  onerror: ((ev: unknown) => void) | null;
  onclose: ((ev: unknown) => void) | null;
  close(): void;
}

export interface SidecarClientOptions {
  fetchHandshake?: () => Promise<unknown>;
  openSocket?: (url: string) => SidecarSocket;
  // The page's monotonic clock, in milliseconds.
  now?: () => number;
}

type Listener<T> = (value: T) => void;

interface Pending {
  resolve: (value: unknown) => void;
  reject: (err: Error) => void;
}

// A listener that throws must not keep the others from hearing the news.
function callEach<L>(listeners: Set<L>, call: (listener: L) => void): void {
  for (const listener of [...listeners]) {
    try {
      call(listener);
    } catch (err) {
      setTimeout(() => {
        throw err;
      });
    }
  }
}

function addTo<T>(set: Set<T>, item: T): () => void {
  set.add(item);
  return () => {
    set.delete(item);
  };
}

export class SidecarClient {
  ws: SidecarSocket | null = null;
  started = false;
  conn: ConnectionState = "connecting";
  welcome: WelcomeFrame | null = null;
  rttMs: number | null = null;
  pingTimer: ReturnType<typeof setInterval> | null = null;
  // Runs while the sidecar owes an answer (the welcome, or a pong).
  private answerTimer: ReturnType<typeof setTimeout> | null = null;
  nextId = 1;
  readonly pending = new Map<number, Pending>();
  private readonly listeners = new Set<Listener<ConnectionSnapshot>>();
  private readonly mailListeners = new Set<Listener<MailPush>>();
  private readonly folderListeners = new Set<Listener<FolderPush>>();
  private readonly pickListeners = new Set<() => void>();
  private readonly fetchHandshake: () => Promise<unknown>;
  private readonly openSocket: (url: string) => SidecarSocket;
  private readonly now: () => number;

  constructor(options: SidecarClientOptions = {}) {
    this.fetchHandshake = options.fetchHandshake ?? fetchHandshake;
    this.openSocket = options.openSocket ?? ((url) => new WebSocket(url) as unknown as SidecarSocket);
    this.now = options.now ?? (() => performance.now());
  }

  start(): void {
    if (this.started) return;
    this.started = true;
    void this.loop();
  }

  subscribe(listener: Listener<ConnectionSnapshot>): () => void {
    const remove = addTo(this.listeners, listener);
    listener(this.snapshot());
    return remove;
  }

  onMail(listener: Listener<MailPush>): () => void {
    return addTo(this.mailListeners, listener);
  }

  onFolder(listener: Listener<FolderPush>): () => void {
    return addTo(this.folderListeners, listener);
  }

  onPicks(listener: () => void): () => void {
    return addTo(this.pickListeners, listener);
  }

  // One request; resolves with the answer's `result`. Keys of `params` that
  // are undefined are left out, as is `params` itself when not given.
  call<T = unknown>(method: string, params?: object): Promise<T> {
    const ws = this.ws;
    if (!ws || ws.readyState !== socketOpen || this.conn !== "connected") {
      return Promise.reject(new Error("sidecar not connected"));
    }
    const id = this.nextId++;
    return new Promise<T>((resolve, reject) => {
      this.pending.set(id, { resolve: resolve as (value: unknown) => void, reject });
      try {
        ws.send(JSON.stringify({ type: "rpc", id, method, params }));
      } catch {
        this.pending.delete(id);
        reject(new Error("sidecar disconnected"));
      }
    });
  }

  snapshot(): ConnectionSnapshot {
    return { conn: this.conn, welcome: this.welcome, rttMs: this.rttMs };
  }

  emit(): void {
    const snapshot = this.snapshot();
    callEach(this.listeners, (l) => l(snapshot));
  }

  private async loop(): Promise<void> {
    this.conn = "connecting";
    this.emit();
    let handshake: unknown;
    try {
      handshake = await this.fetchHandshake();
    } catch {
      this.retryLater();
      return;
    }
    const target = connectTarget(handshake);
    let ws: SidecarSocket;
    try {
      if (!target) throw new Error("no usable port");
      ws = this.openSocket(target.url);
    } catch {
      this.retryLater();
      return;
    }
    this.ws = ws;
    this.awaitAnswer(ws);
    ws.onopen = () => {
      if (this.ws === ws) ws.send(JSON.stringify({ type: "hello", token: target.token }));
    };
    ws.onmessage = (ev) => {
      if (this.ws === ws) this.onMessage(ev.data);
    };
    // The close that follows an error does the work.
    ws.onerror = () => {};
    ws.onclose = () => {
      if (this.ws === ws) this.onClose();
    };
  }

  private retryLater(): void {
    this.conn = "waiting-sidecar";
    this.emit();
    setTimeout(() => void this.loop(), retryDelayMs);
  }

  private stopPings(): void {
    if (this.pingTimer !== null) clearInterval(this.pingTimer);
    this.pingTimer = null;
  }

  // The sidecar owes an answer; without one in time the socket is given up.
  private awaitAnswer(ws: SidecarSocket): void {
    if (this.answerTimer === null) this.answerTimer = setTimeout(() => this.giveUp(ws), answerTimeoutMs);
  }

  private answered(): void {
    if (this.answerTimer !== null) clearTimeout(this.answerTimer);
    this.answerTimer = null;
  }

  private giveUp(ws: SidecarSocket): void {
    this.answerTimer = null;
    if (this.ws !== ws) return;
    // Its close event may come much later or never; it is not waited for.
    ws.onopen = null;
    ws.onmessage = null;
    ws.onclose = null;
    try {
      ws.close();
    } catch {
      // already closing
    }
    this.onClose();
  }

  private onClose(): void {
    this.answered();
    this.stopPings();
    this.welcome = null;
    this.rttMs = null;
    const pending = [...this.pending.values()];
    this.pending.clear();
    for (const { reject } of pending) reject(new Error("sidecar disconnected"));
    this.retryLater();
  }

  private sendPing(ws: SidecarSocket): void {
    if (this.ws !== ws || ws.readyState !== socketOpen) return;
    ws.send(JSON.stringify({ type: "ping", t: this.now() }));
    this.awaitAnswer(ws);
  }

  private onMessage(data: unknown): void {
    let frame: unknown;
    try {
      frame = JSON.parse(String(data));
    } catch {
      return;
    }
    if (typeof frame !== "object" || frame === null) return;
    const f = frame as Record<string, unknown>;
    switch (f.type) {
      case "welcome": {
        this.answered();
        this.welcome = f as WelcomeFrame;
        this.conn = "connected";
        this.emit();
        // A second welcome restarts the pings rather than adding a second timer.
        this.stopPings();
        const ws = this.ws!;
        this.sendPing(ws);
        this.pingTimer = setInterval(() => this.sendPing(ws), pingIntervalMs);
        break;
      }
      case "pong":
        if (typeof f.t !== "number") return;
        this.answered();
        this.rttMs = Math.round(this.now() - f.t);
        this.emit();
        break;
      case "rpc-result": {
        const entry = this.takePending(f.id);
        entry?.resolve(f.result);
        break;
      }
      case "rpc-error": {
        const entry = this.takePending(f.id);
        if (!entry) return;
        const error = f.error as { message?: unknown } | null | undefined;
        const message = error && typeof error === "object" && typeof error.message === "string" ? error.message : "rpc error";
        entry.reject(new Error(message));
        break;
      }
      case "event":
        if (f.event === "mail") callEach(this.mailListeners, (l) => l(f as unknown as MailPush));
        else if (f.event === "folder") callEach(this.folderListeners, (l) => l(f as unknown as FolderPush));
        else if (f.event === "picks") callEach(this.pickListeners, (l) => l());
        break;
    }
  }

  private takePending(id: unknown): Pending | undefined {
    if (typeof id !== "number") return undefined;
    const entry = this.pending.get(id);
    this.pending.delete(id);
    return entry;
  }
}

// The page's one client; idle until the connection gate starts it.
export const sidecar = new SidecarClient();
