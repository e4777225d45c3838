// Theme (light, dark or following the system) and colour scheme: how the two
// stored choices reach the root element, which the token sheet keys on, and
// the native window.
import { useSyncExternalStore } from "react";
import {
  schemeStore,
  themeChoiceStore,
  type ColourSchemeId,
  type ThemeChoice,
} from "./preferences";
import { inDesktopShell, loadShellWindow } from "./shell";

export type { ColourSchemeId, ThemeChoice };
export type ResolvedTheme = "light" | "dark";

export interface ColourScheme {
  id: ColourSchemeId;
  label: string;
  // The two swatch colours of the picker.
  rail: string;
  dot: string;
}

export const colourSchemes: readonly ColourScheme[] = [
  { id: "stone", label: "Stone", rail: "#191919", dot: "#9c9c9c" },
  { id: "slate", label: "Slate", rail: "#171a21", dot: "#3c5577" },
  { id: "sage", label: "Sage", rail: "#171b18", dot: "#436250" },
  { id: "sand", label: "Sand", rail: "#1b1916", dot: "#85603e" },
  { id: "plum", label: "Plum", rail: "#1b171c", dot: "#6b4f76" },
  { id: "sky", label: "Sky", rail: "#191919", dot: "#2b7fa8" },
];

const darkQuery = "(prefers-color-scheme: dark)";
// How long the web view may take to follow the window's theme back to the system's.
const systemRecheckMs = 150;

// One query list, asked for again only when matchMedia itself is replaced.
let darkList: { source: Window["matchMedia"]; list: MediaQueryList | undefined } | null = null;

function darkMedia(): MediaQueryList | undefined {
  try {
    if (typeof window.matchMedia !== "function") return undefined;
    if (darkList?.source !== window.matchMedia) darkList = { source: window.matchMedia, list: window.matchMedia(darkQuery) };
    return darkList.list;
  } catch {
    return undefined;
  }
}

export function resolvedTheme(): ResolvedTheme {
  const choice = themeChoiceStore.get();
  if (choice !== "system") return choice;
  return darkMedia()?.matches ? "dark" : "light";
}

const themeListeners = new Set<() => void>();

function notifyTheme(): void {
  for (const listener of [...themeListeners]) listener();
}

function subscribeTheme(listener: () => void): () => void {
  themeListeners.add(listener);
  return () => {
    themeListeners.delete(listener);
  };
}

function root(): HTMLElement {
  return document.documentElement;
}

function applyTheme(): void {
  root().setAttribute("data-theme", resolvedTheme());
  const choice = themeChoiceStore.get();
  void setWindowTheme(choice === "system" ? null : choice);
}

// The page's media query follows the window's theme, which may have just gone
// back to the system's after the page resolved it.
function recheckSystemTheme(): void {
  // The document may be gone by then (a test environment torn down).
  if (typeof document === "undefined") return;
  const theme = resolvedTheme();
  if (root().getAttribute("data-theme") === theme) return;
  root().setAttribute("data-theme", theme);
  notifyTheme();
}

// Inside the shell only: the native window's theme, or null to follow the
// system. A failed or refused call changes nothing.
export async function setWindowTheme(theme: ResolvedTheme | null): Promise<void> {
  if (!inDesktopShell()) return;
  try {
    const shellWindow = await loadShellWindow();
    await shellWindow.setTheme(theme);
  } catch {
    // the page keeps its own theme
  }
  if (theme === null) {
    await new Promise((resolve) => setTimeout(resolve, systemRecheckMs));
    recheckSystemTheme();
  }
}

let followingSystem = false;

export function initTheme(): void {
  applyTheme();
  if (followingSystem) return;
  const media = darkMedia();
  if (!media) return;
  followingSystem = true;
  const onChange = () => {
    if (themeChoiceStore.get() !== "system") return;
    applyTheme();
    notifyTheme();
  };
  if (typeof media.addEventListener === "function") media.addEventListener("change", onChange);
  else media.addListener(onChange);
}

export function setTheme(choice: ThemeChoice): void {
  themeChoiceStore.set(choice);
  applyTheme();
  notifyTheme();
}

// Always an explicit choice, never back to "system".
export function toggleTheme(): void {
  setTheme(resolvedTheme() === "dark" ? "light" : "dark");
}

export function useResolvedTheme(): ResolvedTheme {
  return useSyncExternalStore(subscribeTheme, resolvedTheme);
}

export function useThemeChoice(): ThemeChoice {
  return useSyncExternalStore(subscribeTheme, themeChoiceStore.get);
}

function applyScheme(): void {
  const id = schemeStore.get();
  if (id === "stone") root().removeAttribute("data-scheme");
  else root().setAttribute("data-scheme", id);
}

const schemeListeners = new Set<() => void>();

export function initScheme(): void {
  applyScheme();
}

export function setScheme(id: ColourSchemeId): void {
  schemeStore.set(id);
  applyScheme();
  for (const listener of [...schemeListeners]) listener();
}

function subscribeScheme(listener: () => void): () => void {
  schemeListeners.add(listener);
  return () => {
    schemeListeners.delete(listener);
  };
}

export function useScheme(): ColourSchemeId {
  return useSyncExternalStore(subscribeScheme, schemeStore.get);
}
