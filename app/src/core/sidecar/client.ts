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

const socketOpen = 1; // WebSocket.OPEN

// The part of a WebSocket the client uses, so tests can hand it a fake.
export interface SidecarSocket {
  readonly readyState: number;
  send(data: string): void;
  onopen: ((ev: unknown) => void) | null;
  onmessage: ((ev: { data: unknown }) => void) | null;
  onerror: ((ev: unknown) => void) | null;
  onclose: ((ev: unknown) => void) | null;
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

  private onClose(): void {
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
