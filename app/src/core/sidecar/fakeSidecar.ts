// A stand-in for `sidecar` in screen tests: the test answers the methods it
// expects and drives the connection state; any other method is recorded in
// `unexpected` (check it after each test) and rejects.
import type { ConnectionSnapshot, ConnectionState, FolderPush, MailPush } from "./types";

type Method = (params: Record<string, unknown> | undefined) => unknown;

export class FakeSidecar {
  conn: ConnectionState = "connecting";
  started = false;
  methods: Record<string, Method> = {};
  // Fields of the `welcome` frame beside its type, while connected.
  welcomeFields: Record<string, unknown> = {};
  readonly calls: { method: string; params: Record<string, unknown> | undefined }[] = [];
  readonly unexpected: string[] = [];
  private readonly listeners = new Set<(s: ConnectionSnapshot) => void>();
  private readonly mailListeners = new Set<(p: MailPush) => void>();
  private readonly folderListeners = new Set<(p: FolderPush) => void>();
  private readonly pickListeners = new Set<() => void>();

  // The methods this test expects, each answering with its value or failing with what it throws.
  answer(methods: Record<string, Method>): this {
    this.methods = { ...this.methods, ...methods };
    return this;
  }

  setConn(conn: ConnectionState): void {
    this.conn = conn;
    const snapshot = this.snapshot();
    for (const l of [...this.listeners]) l(snapshot);
  }

  snapshot(): ConnectionSnapshot {
    return {
      conn: this.conn,
      welcome: this.conn === "connected" ? { ...this.welcomeFields, type: "welcome" } : null,
      rttMs: null,
    };
  }

  start(): void {
    this.started = true;
  }

  subscribe(listener: (s: ConnectionSnapshot) => void): () => void {
    this.listeners.add(listener);
    listener(this.snapshot());
    return () => {
      this.listeners.delete(listener);
    };
  }

  call<T = unknown>(method: string, params?: object): Promise<T> {
    const p = params as Record<string, unknown> | undefined;
    this.calls.push({ method, params: p });
    if (this.conn !== "connected") return Promise.reject(new Error("sidecar not connected"));
    const answer = this.methods[method];
    if (!answer) {
      this.unexpected.push(method);
      return Promise.reject(new Error(`unexpected sidecar method ${method}`));
    }
    return Promise.resolve().then(() => answer(p) as T);
  }

  callsOf(method: string): number {
    return this.calls.filter((c) => c.method === method).length;
  }

  onMail(listener: (p: MailPush) => void): () => void {
    this.mailListeners.add(listener);
    return () => this.mailListeners.delete(listener);
  }

  onFolder(listener: (p: FolderPush) => void): () => void {
    this.folderListeners.add(listener);
    return () => this.folderListeners.delete(listener);
  }

  // Delivers a pushed notice to the listeners, as the real client does.
  pushMail(push: Omit<MailPush, "type" | "event">): void {
    for (const l of [...this.mailListeners]) l({ type: "event", event: "mail", ...push });
  }

  pushFolder(push: Omit<FolderPush, "type" | "event">): void {
    for (const l of [...this.folderListeners]) l({ type: "event", event: "folder", ...push });
  }

  onPicks(listener: () => void): () => void {
    this.pickListeners.add(listener);
    return () => this.pickListeners.delete(listener);
  }

  pushPicks(): void {
    for (const l of [...this.pickListeners]) l();
  }

  reset(): void {
    this.conn = "connecting";
    this.started = false;
    this.methods = {};
    this.welcomeFields = {};
    this.calls.length = 0;
    this.unexpected.length = 0;
    this.listeners.clear();
    this.mailListeners.clear();
    this.folderListeners.clear();
    this.pickListeners.clear();
  }
}
