// Shell commands by name, loaded on first use.
import { bridgeInvoke } from "./bridge";

export function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return bridgeInvoke<T>(cmd, args);
}
