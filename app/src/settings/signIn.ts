// The sign-ins the page starts: Google's (with a page-wide count of those
// running, which shows the wait dialog) and Microsoft's two steps. The
// browser work and storing the account are the sidecar's.
import { useSyncExternalStore } from "react";
import { errorText } from "../core/shell";
import { finishMicrosoftSignIn, startGoogleSignIn, startMicrosoftSignIn } from "./accountsApi";

// The sidecar's text for a Google sign-in the user cancelled; never shown.
export const googleCancelledMessage = "Google sign-in cancelled.";

let signingIn = 0;
const listeners = new Set<() => void>();

function changeCount(step: 1 | -1): void {
  signingIn += step;
  for (const listener of [...listeners]) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

const isCancel = (err: unknown) => errorText(err) === googleCancelledMessage;

// Runs a step that may make the sidecar ask for a Google sign-in, with the
// wait dialog up meanwhile. Null when the user cancelled the sign-in.
export async function withSignIn<T>(step: () => Promise<T>): Promise<T | null> {
  changeCount(1);
  try {
    return await step();
  } catch (err) {
    if (isCancel(err)) return null;
    throw err;
  } finally {
    changeCount(-1);
  }
}

// True once the Google account is signed in; false when the user cancelled.
export async function signInWithGoogle(): Promise<boolean> {
  return (await withSignIn(async () => (await startGoogleSignIn(), true))) ?? false;
}

// Microsoft's sign-in: the browser step answers a ticket; `onSignedIn` runs
// then; the ticket then makes the sidecar check the mailbox and add it.
export async function signInWithMicrosoft(onSignedIn?: () => void): Promise<void> {
  const { ticket } = await startMicrosoftSignIn();
  onSignedIn?.();
  await finishMicrosoftSignIn(ticket);
}

// Whether a Google sign-in runs anywhere on the page.
export function useSigningIn(): boolean {
  return useSyncExternalStore(subscribe, () => signingIn > 0);
}
