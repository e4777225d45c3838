// The running version and the last version whose release notes were seen.
import { inDesktopShell, loadShellApp } from "../core/shell";
import { seenVersionStore } from "../core/preferences";

// Asks the page to open the what's-new page (no detail).
export const whatsNewEvent = "quillpost:whats-new";
// Sends the user to a place a release note talks about; the detail is its target.
export const showEvent = "quillpost:show";

// The application's version from the shell, or null outside it or on failure.
export async function appVersion(): Promise<string | null> {
  if (!inDesktopShell()) return null;
  try {
    const { getVersion } = await loadShellApp();
    const version = await getVersion();
    return typeof version === "string" && version !== "" ? version : null;
  } catch {
    return null;
  }
}

export function seenVersion(): string | null {
  return seenVersionStore.get() || null;
}

export function setSeenVersion(version: string): void {
  seenVersionStore.set(version);
}

export function openWhatsNew(): void {
  window.dispatchEvent(new Event(whatsNewEvent));
}
