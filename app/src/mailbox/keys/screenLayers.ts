// The menus and dialogs open over the mailbox screen, each with what closes
// it. Their parts live in many places (the rail, the list header, the bulk
// bar); the screen's keys ask here what is open when a key comes, so opening
// a menu redraws nothing else.
import { createContext, useContext, useEffect, useRef } from "react";

export type ScreenLayer =
  | "prompt"
  | "snooze"
  | "followUp"
  | "threadMenu"
  | "iconPicker"
  | "accountMenu"
  | "sidebarMenu"
  | "overflowMenu"
  | "smartFolder"
  | "addAccount";

export class ScreenLayers {
  private readonly closers = new Map<ScreenLayer, () => void>();

  // Marks a layer open until the returned function runs.
  open(name: ScreenLayer, close: () => void): () => void {
    this.closers.set(name, close);
    return () => {
      if (this.closers.get(name) === close) this.closers.delete(name);
    };
  }

  isOpen(name: ScreenLayer): boolean {
    return this.closers.has(name);
  }

  closer(name: ScreenLayer): (() => void) | undefined {
    return this.closers.get(name);
  }
}

export const ScreenLayersContext = createContext<ScreenLayers | null>(null);

// Keeps `name` open in `layers` while `close` is given.
export function useLayer(layers: ScreenLayers | null, name: ScreenLayer, close: (() => void) | null | undefined): void {
  const latest = useRef(close);
  latest.current = close;
  const open = !!close;
  useEffect(() => {
    if (!layers || !open) return;
    return layers.open(name, () => latest.current?.());
  }, [layers, name, open]);
}

// For parts inside the screen; outside one (a test of the part alone) it does nothing.
export function useScreenLayer(name: ScreenLayer, close: (() => void) | null | undefined): void {
  useLayer(useContext(ScreenLayersContext), name, close);
}
