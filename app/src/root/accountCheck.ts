// The gate's first account check (auth.status) leaves the moment the
// connection is welcomed instead of a render later: the page's boot starts
// it, and the gate takes its answer for its own first check.
import { authStatus, sidecar, type AuthStatus } from "../core/sidecar";

let early: Promise<AuthStatus> | null = null;

// Asks auth.status once, as soon as the sidecar first reports "connected".
export function askAccountOnWelcome(): void {
  let asked = false;
  let stop: (() => void) | undefined;
  stop = sidecar.subscribe((snapshot) => {
    if (asked || snapshot.conn !== "connected") return;
    asked = true;
    early = authStatus();
    early.catch(() => {}); // the gate reads it
    stop?.();
  });
  if (asked) stop();
}

// The first check for the gate: the early one when there is one (taken
// once; should it have failed, for instance with a connection that has gone
// since, it is asked again), else a fresh one.
export function accountCheck(): Promise<AuthStatus> {
  const pending = early;
  early = null;
  return pending ? pending.catch(() => authStatus()) : authStatus();
}
