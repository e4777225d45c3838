// The page's side of the update checker: its status, a check, and a restart.
import { useEffect, useState } from "react";
import { inDesktopShell, loadShellCommands, loadShellEvents, type Unlisten } from "../core/shell";

export interface UpdateStatus {
  current?: string;
  // "package" on Linux, where a newer version is offered for download.
  kind?: string;
  state?: string;
  version?: string | null;
  error?: string | null;
  downloadUrl?: string | null;
}

// The shell's command interface, loaded on first use.
export const loadShellCore = loadShellCommands;

// The latest status: from "update-status" events, and, asked once the page
// listens to them, the answer of `update_status` unless an event came first.
// Stays null outside the shell.
export function useUpdateStatus(): UpdateStatus | null {
  const [status, setStatus] = useState<UpdateStatus | null>(null);
  useEffect(() => {
    if (!inDesktopShell()) return;
    let live = true;
    let heardEvent = false;
    let stop: Unlisten | null = null;
    loadShellEvents()
      .then(({ listen }) =>
        listen<UpdateStatus>("update-status", (event) => {
          if (!live) return;
          heardEvent = true;
          setStatus(event.payload);
        }),
      )
      .then(async (unlisten) => {
        if (!live) return unlisten();
        stop = unlisten;
        const answer = await (await loadShellCore()).invoke<UpdateStatus>("update_status");
        if (live && !heardEvent) setStatus(answer);
      })
      .catch(() => {});
    return () => {
      live = false;
      stop?.();
    };
  }, []);
  return status;
}

export async function checkForUpdate(): Promise<UpdateStatus> {
  return (await loadShellCore()).invoke<UpdateStatus>("update_check");
}

export async function restartToUpdate(): Promise<void> {
  await (await loadShellCore()).invoke("update_restart");
}
