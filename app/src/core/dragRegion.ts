// Title bars and empty header strips move the frameless window. They carry
// `data-drag-region="true"`; inside the shell a primary-button press directly
// on such an element (not on a child) starts the shell's move drag, and a
// double press maximizes or restores the window.
import { inDesktopShell, loadShellWindow } from "./shell";

export const dragRegionAttribute = "data-drag-region";

// Spread onto an element to make it a drag region: <header {...dragRegion}>.
export const dragRegion = { [dragRegionAttribute]: "true" } as const;

export function isDragRegion(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  const value = target.getAttribute(dragRegionAttribute);
  return value !== null && value !== "false";
}

// Starts watching presses on drag regions; returns the function that stops it.
export function watchDragRegions(doc: Document = document): () => void {
  if (!inDesktopShell()) return () => {};
  // Loaded now so a press reaches the shell while its button is still down.
  const shellWindow = loadShellWindow();
  shellWindow.catch(() => {});
  const onMouseDown = (event: MouseEvent) => {
    if (event.button !== 0 || !isDragRegion(event.target)) return;
    // No text selection starts from a title bar.
    event.preventDefault();
    const toggle = event.detail === 2;
    shellWindow
      .then((w) => (toggle ? w.toggleMaximize() : w.startDragging()))
      .catch(() => {});
  };
  doc.addEventListener("mousedown", onMouseDown);
  return () => doc.removeEventListener("mousedown", onMouseDown);
}
