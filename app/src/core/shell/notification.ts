// The shell's desktop notifications, loaded on first use.
import { bridgeInvoke } from "./bridge";

export function isPermissionGranted(): Promise<boolean> {
  return bridgeInvoke<boolean>("plugin:notification|is_permission_granted");
}

export function requestPermission(): Promise<"granted" | "denied" | "default"> {
  return bridgeInvoke("plugin:notification|request_permission");
}

export function sendNotification(options: { title: string; body?: string }): Promise<void> {
  return bridgeInvoke("plugin:notification|notify", { options });
}
