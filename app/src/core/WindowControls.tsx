// The frameless main window's own buttons and resize edges, and the drag
// regions that move it. Mounted only inside the shell; every shell call that
// fails changes nothing on the page.
import { useEffect, useState, type CSSProperties, type MouseEvent as ReactMouseEvent } from "react";
import { createPortal } from "react-dom";
import { Copy, Minus, Square, X } from "lucide-react";
import { loadShellWindow, type ResizeDirection } from "./shell";
import { watchDragRegions } from "./dragRegion";

const edge = 4;
const corner = 10;

export interface ResizeEdge {
  direction: ResizeDirection;
  style: CSSProperties;
}

export const resizeEdges: readonly ResizeEdge[] = [
  { direction: "North", style: { top: 0, left: corner, right: corner, height: edge, cursor: "ns-resize" } },
  { direction: "South", style: { bottom: 0, left: corner, right: corner, height: edge, cursor: "ns-resize" } },
  { direction: "West", style: { left: 0, top: corner, bottom: corner, width: edge, cursor: "ew-resize" } },
  { direction: "East", style: { right: 0, top: corner, bottom: corner, width: edge, cursor: "ew-resize" } },
  { direction: "NorthWest", style: { top: 0, left: 0, width: corner, height: corner, cursor: "nwse-resize" } },
  { direction: "SouthEast", style: { bottom: 0, right: 0, width: corner, height: corner, cursor: "nwse-resize" } },
  { direction: "NorthEast", style: { top: 0, right: 0, width: corner, height: corner, cursor: "nesw-resize" } },
  { direction: "SouthWest", style: { bottom: 0, left: 0, width: corner, height: corner, cursor: "nesw-resize" } },
];

type ShellWindow = Awaited<ReturnType<typeof loadShellWindow>>;

function withWindow(action: (w: ShellWindow) => Promise<unknown>): void {
  loadShellWindow()
    .then(action)
    .catch(() => {});
}

function startResize(event: ReactMouseEvent, direction: ResizeDirection): void {
  if (event.button !== 0) return;
  event.preventDefault();
  withWindow((w) => w.startResizeDragging(direction));
}

const buttonClass =
  "flex size-6 items-center justify-center rounded-full bg-elevated text-muted transition-colors hover:bg-line hover:text-ink focus-visible:outline-2 focus-visible:outline-accent";

// A layer of its own beside the page's root: an open dialog makes the page
// inert, and the window must stay resizable, maximizable and closable meanwhile.
function useWindowLayer(): HTMLElement | null {
  const [layer, setLayer] = useState<HTMLElement | null>(null);
  useEffect(() => {
    const element = document.createElement("div");
    element.setAttribute("data-window-controls", "");
    document.body.append(element);
    setLayer(element);
    return () => element.remove();
  }, []);
  return layer;
}

export function WindowControls() {
  const [maximized, setMaximized] = useState(false);
  const layer = useWindowLayer();

  useEffect(() => {
    let gone = false;
    let stop: (() => void) | undefined;
    loadShellWindow()
      .then(async (w) => {
        const read = () =>
          w.isMaximized().then(
            (value) => {
              if (!gone) setMaximized(value);
            },
            () => {},
          );
        void read();
        const unlisten = await w.onResized(() => void read());
        if (gone) unlisten();
        else stop = unlisten;
      })
      .catch(() => {});
    return () => {
      gone = true;
      stop?.();
    };
  }, []);

  useEffect(() => watchDragRegions(), []);

  const label = maximized ? "Restore" : "Maximize";
  if (!layer) return null;
  return createPortal(
    <>
      {!maximized &&
        resizeEdges.map(({ direction, style }) => (
          <div
            key={direction}
            data-resize-edge={direction}
            aria-hidden="true"
            className="fixed"
            style={{ ...style, zIndex: 1001 }}
            onMouseDown={(event) => startResize(event, direction)}
          />
        ))}
      <div className="fixed top-3 right-4 flex h-8 items-center gap-3" style={{ zIndex: 1000 }}>
        <button
          type="button"
          className={buttonClass}
          aria-label="Minimize"
          title="Minimize"
          onClick={() => withWindow((w) => w.minimize())}
        >
          <Minus size={13} aria-hidden="true" />
        </button>
        <button
          type="button"
          className={buttonClass}
          aria-label={label}
          title={label}
          onClick={() => withWindow((w) => w.toggleMaximize())}
        >
          {maximized ? <Copy size={11} aria-hidden="true" /> : <Square size={11} aria-hidden="true" />}
        </button>
        <button
          type="button"
          className={buttonClass}
          aria-label="Close"
          title="Close"
          onClick={() => withWindow((w) => w.close())}
        >
          <X size={13} aria-hidden="true" />
        </button>
      </div>
    </>,
    layer,
  );
}
