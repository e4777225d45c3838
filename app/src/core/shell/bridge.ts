// The page's only door to the desktop shell: the script bridge that the shell
// injects as `window.__quillpost`. Every other module reaches the shell
// through the lazily loaded wrappers beside this file.

export interface ShellEvent<T = unknown> {
  event: string;
  payload: T;
}

export type Unlisten = () => void;

interface ScriptBridge {
  invoke(cmd: string, args?: unknown): Promise<unknown>;
  listen(event: string, handler: (event: ShellEvent) => void): Promise<() => unknown>;
}

function scriptBridge(): ScriptBridge | undefined {
  if (typeof window === "undefined") return undefined;
  const bridge = (window as unknown as { __quillpost?: ScriptBridge }).__quillpost;
  return bridge ?? undefined;
}

// Whether the page runs inside the desktop shell.
export function inDesktopShell(): boolean {
  return scriptBridge() !== undefined;
}

// What a shell call outside the shell rejects with.
export const notInShell = "not in the desktop shell";

// Invokes a shell command ("get_handshake") or a facility command
// ("plugin:app|version"); rejects with the shell's error value, usually a text.
export function bridgeInvoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = scriptBridge();
  if (!bridge) return Promise.reject(notInShell);
  try {
    return bridge.invoke(cmd, args) as Promise<T>;
  } catch (err) {
    return Promise.reject(err);
  }
}

// Listens to a shell event; resolves to the function that stops listening.
export async function bridgeListen<T = unknown>(
  event: string,
  handler: (event: ShellEvent<T>) => void,
): Promise<Unlisten> {
  const bridge = scriptBridge();
  if (!bridge) throw notInShell;
  const stop = await bridge.listen(event, handler as (event: ShellEvent) => void);
  return () => {
    void Promise.resolve(stop()).catch(() => {});
  };
}

// The text of a shell or sidecar failure, for showing to the user.
export function errorText(err: unknown): string {
  if (typeof err === "string") return err;
  if (err instanceof Error) return err.message;
  if (err && typeof err === "object" && typeof (err as { message?: unknown }).message === "string") {
    return (err as { message: string }).message;
  }
  return String(err);
}
