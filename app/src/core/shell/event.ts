// Shell events by name, loaded on first use.
import { bridgeListen, type ShellEvent, type Unlisten } from "./bridge";

export function listen<T = unknown>(event: string, handler: (event: ShellEvent<T>) => void): Promise<Unlisten> {
  return bridgeListen<T>(event, handler);
}
