// The page's side of the update checker: its status, a check, and a restart.
import { useEffect, useState } from "react";
import { inDesktopShell, invokeShell, listenShellEvent } from "../core/shell";

export interface UpdateStatus {
  current?: string;
  kind?: string;
  state?: string;
  version?: string | null;
  error?: string | null;
  downloadUrl?: string | null;
}

// The latest status: the "update-status" events, and until the first of them
// the answer of `update_status`. Stays null outside the shell.
export function useUpdateStatus(): UpdateStatus | null {
  const [status, setStatus] = useState<UpdateStatus | null>(null);
  useEffect(() => {
    if (!inDesktopShell()) return;
    let live = true;
    let heardEvent = false;
    const stop = listenShellEvent<UpdateStatus>("update-status", (payload) => {
      heardEvent = true;
      setStatus(payload);
    });
    invokeShell<UpdateStatus>("update_status").then(
      (answer) => {
        if (live && !heardEvent) setStatus(answer);
      },
      () => {},
    );
    return () => {
      live = false;
      stop();
    };
  }, []);
  return status;
}

export function checkForUpdate(): Promise<UpdateStatus> {
  return invokeShell<UpdateStatus>("update_check");
}

export async function restartToUpdate(): Promise<void> {
  await invokeShell("update_restart");
}
