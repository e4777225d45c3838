// The records that travel over the sidecar connection, as the page reads them.

// What the shell's `get_handshake` or "/__handshake" answers; only `port` and
// `token` are read.
export interface Handshake {
  port: number;
  token: string;
}

export type ConnectionState = "connecting" | "connected" | "waiting-sidecar";

// The sidecar's `welcome` frame, kept whole.
export type WelcomeFrame = { type: "welcome" } & Record<string, unknown>;

export interface ConnectionSnapshot {
  conn: ConnectionState;
  welcome: WelcomeFrame | null;
  rttMs: number | null;
}

export interface MailPushItem {
  accountId: number;
  from: string;
  subject: string;
}

// The `mail` notice, delivered as the whole `event` frame.
export interface MailPush {
  type: "event";
  event: "mail";
  count: number;
  from: string;
  subject: string;
  woke: number;
  reminded: number;
  remindedSubject?: string;
  items?: MailPushItem[];
}

// The `folder` notice, delivered as the whole `event` frame.
export interface FolderPush {
  type: "event";
  event: "folder";
  kind: "spam" | "sent" | "drafts" | "trash";
  accountId: number;
}

// One account as the sidecar lists it.
export interface AccountInfo {
  id: number;
  email: string;
  name?: string;
  provider?: string;
  canModify?: boolean;
  canSend?: boolean;
  // The HTML signature that applies to the account, when it has one.
  signature?: string;
}

// The answer of `auth.status`.
export interface AuthStatus {
  // Truthy when at least one account is signed in; only its truth is read.
  account?: unknown;
  // Google sign-in is available in this sidecar.
  configured?: boolean;
  canModify?: boolean;
  canSend?: boolean;
  accounts?: AccountInfo[];
  // Where passwords and tokens are kept: "keyring", or "memory" until the sidecar ends.
  secretStore?: string;
}
