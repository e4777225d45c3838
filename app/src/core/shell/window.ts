// The shell's operations on the current window, loaded on first use.
import { bridgeInvoke } from "./bridge";

export type ResizeDirection =
  | "East"
  | "North"
  | "NorthEast"
  | "NorthWest"
  | "South"
  | "SouthEast"
  | "SouthWest"
  | "West";

export function minimize(): Promise<void> {
  return bridgeInvoke("plugin:window|minimize");
}

export function toggleMaximize(): Promise<void> {
  return bridgeInvoke("plugin:window|toggle_maximize");
}

// A close request, as the title-bar button makes it (the shell may hide instead).
export function close(): Promise<void> {
  return bridgeInvoke("plugin:window|close");
}

export function isMaximized(): Promise<boolean> {
  return bridgeInvoke<boolean>("plugin:window|is_maximized");
}

export function startDragging(): Promise<void> {
  return bridgeInvoke("plugin:window|start_dragging");
}

export function startResizeDragging(direction: ResizeDirection): Promise<void> {
  return bridgeInvoke("plugin:window|start_resize_dragging", { value: direction });
}

// null follows the desktop's choice.
export function setTheme(theme: "light" | "dark" | null): Promise<void> {
  return bridgeInvoke("plugin:window|set_theme", { value: theme });
}

export function setBadgeCount(count: number | null): Promise<void> {
  return bridgeInvoke("plugin:window|set_badge_count", { value: count });
}

// The web view follows the window's size, so the page's own resize event
// tells of every resize of the window; resolves to the function that stops it.
export function onResized(handler: () => void): Promise<() => void> {
  window.addEventListener("resize", handler);
  return Promise.resolve(() => window.removeEventListener("resize", handler));
}
