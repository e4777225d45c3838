// The sidecar methods of the connection gate.
import { sidecar } from "./client";
import type { AuthStatus } from "./types";

// Whether any account exists, and what the sidecar may do.
export function authStatus(): Promise<AuthStatus> {
  return sidecar.call<AuthStatus>("auth.status");
}
