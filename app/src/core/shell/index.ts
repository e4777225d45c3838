// How page code reaches the desktop shell. Test `inDesktopShell()` first;
// the wrappers are small modules loaded on first use, so pages that never
// touch the shell never load them.
import { useEffect, useRef } from "react";
import { inDesktopShell, notInShell, type ShellEvent, type Unlisten } from "./bridge";

export { inDesktopShell, errorText, notInShell, type ShellEvent, type Unlisten } from "./bridge";
export type { ResizeDirection } from "./window";

export const loadShellCommands = () => import("./command");
export const loadShellEvents = () => import("./event");
export const loadShellWindow = () => import("./window");
export const loadShellApp = () => import("./app");
export const loadShellNotification = () => import("./notification");
export const loadShellDialog = () => import("./dialog");

// Invokes a shell command by name with named arguments; resolves with its
// JSON result, rejects with the shell's error text (or `notInShell`).
export async function invokeShell<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  if (!inDesktopShell()) throw notInShell;
  const { invoke } = await loadShellCommands();
  return invoke<T>(cmd, args);
}

// Listens to a shell event from now on; the returned function stops it, also
// when called before listening has been set up (it then stops as soon as it is).
// Outside the shell, or when listening fails, nothing is heard.
export function listenShellEvent<T = unknown>(event: string, handler: (payload: T) => void): Unlisten {
  let stopped = false;
  let unlisten: Unlisten | undefined;
  if (inDesktopShell()) {
    loadShellEvents()
      .then(({ listen }) => listen<T>(event, (e: ShellEvent<T>) => handler(e.payload)))
      .then(
        (stop) => {
          if (stopped) stop();
          else unlisten = stop;
        },
        () => {},
      );
  }
  return () => {
    stopped = true;
    unlisten?.();
    unlisten = undefined;
  };
}

// Listens to a shell event while the component is mounted.
export function useShellEvent<T = unknown>(event: string, handler: (payload: T) => void): void {
  const latest = useRef(handler);
  useEffect(() => {
    latest.current = handler;
  });
  useEffect(() => listenShellEvent<T>(event, (payload) => latest.current(payload)), [event]);
}
