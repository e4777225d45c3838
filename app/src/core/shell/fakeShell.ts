// A stand-in for the shell's script bridge in unit tests. A command the test
// did not expect fails the call loudly, so a forgotten shell call is seen.
import { vi } from "vitest";

type Handler = (event: { event: string; payload: unknown }) => void;

export interface FakeShell {
  invoke: ReturnType<typeof vi.fn<(cmd: string, args?: unknown) => Promise<unknown>>>;
  // Sends a shell event to the page's listeners.
  emit(event: string, payload: unknown): void;
  listening(event: string): number;
  remove(): void;
}

export function installFakeShell(commands: Record<string, (args: Record<string, unknown>) => unknown>): FakeShell {
  const listeners = new Map<string, Set<Handler>>();
  const invoke = vi.fn(async (cmd: string, args?: unknown) => {
    const command = commands[cmd];
    if (!command) throw new Error(`unexpected shell command ${cmd}`);
    return command((args ?? {}) as Record<string, unknown>);
  });
  const bridge = {
    invoke,
    listen: async (event: string, handler: Handler) => {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event)!.add(handler);
      return () => listeners.get(event)!.delete(handler);
    },
  };
  Object.defineProperty(window, "__quillpost", { value: bridge, configurable: true });
  return {
    invoke,
    emit(event, payload) {
      for (const handler of listeners.get(event) ?? []) handler({ event, payload });
    },
    listening: (event) => listeners.get(event)?.size ?? 0,
    remove() {
      delete (window as unknown as { __quillpost?: unknown }).__quillpost;
    },
  };
}
