// The shell's application facts, loaded on first use.
import { bridgeInvoke } from "./bridge";

export function getVersion(): Promise<string> {
  return bridgeInvoke<string>("plugin:app|version");
}

export function getName(): Promise<string> {
  return bridgeInvoke<string>("plugin:app|name");
}
