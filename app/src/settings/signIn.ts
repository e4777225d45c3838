// The sign-in steps the mailbox screen starts (adding a Google or Outlook
// account, reconnecting), and the page-wide count of Google sign-ins in
// progress that the wait dialog follows.
import { useSyncExternalStore } from "react";
import { sidecar } from "../core/sidecar";

// The one answer of `auth.start` that means the user cancelled.
export const googleCancelledMessage = "Google sign-in cancelled.";

let signingIn = 0;
const listeners = new Set<() => void>();

function changeCount(by: 1 | -1): void {
  signingIn += by;
  for (const listener of [...listeners]) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

// True while any Google sign-in runs.
export function useSigningIn(): boolean {
  return useSyncExternalStore(subscribe, () => signingIn > 0);
}

// True once signed in, false when the user cancelled; other failures reject.
export async function signInWithGoogle(): Promise<boolean> {
  changeCount(1);
  try {
    await sidecar.call("auth.start");
    return true;
  } catch (err) {
    if (err instanceof Error && err.message === googleCancelledMessage) return false;
    throw err;
  } finally {
    changeCount(-1);
  }
}

// The browser step, then the mailbox check; `onSignedIn` runs between them.
export async function signInWithMicrosoft(onSignedIn?: () => void): Promise<void> {
  const { ticket } = await sidecar.call<{ ticket: unknown }>("auth.microsoft");
  onSignedIn?.();
  await sidecar.call("auth.microsoftFinish", { ticket });
}
