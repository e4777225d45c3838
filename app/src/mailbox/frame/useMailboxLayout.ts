// The screen's layout state: the stored `LayoutPrefs`, the narrow window and
// the mode chosen there, the rail's hover expansion and drag, and the
// resizing flag that stills the animations while a handle moves.
import { useCallback, useEffect, useRef, useState } from "react";
import { layoutStore, type LayoutPrefs, type RailMode } from "../../core/preferences";
import { useNarrowWindow } from "../../settings/narrowWindow";
import { useRailHoverExpand } from "../sidebar/railHoverExpand";
import {
  effectiveRailMode,
  hoverClosingMs,
  hoverCloseDelayMs,
  hoverOpenDelayMs,
  nextRailMode,
  railDragStep,
  railWidth,
  startRailDrag,
  type RailDrag,
} from "./layout";

export interface RailHover {
  // The rail floats open over the content.
  open: boolean;
  // The floating layer is up: open, or sliding out for a moment after.
  floating: boolean;
  enter: () => void;
  leave: () => void;
  close: () => void;
}

// Opens 120 ms after the pointer comes, closes 250 ms after it leaves and
// keeps floating 250 ms more while it slides out.
export function useRailHover(enabled: boolean): RailHover {
  const [open, setOpen] = useState(false);
  const [floating, setFloating] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout>>();
  const settle = useRef<ReturnType<typeof setTimeout>>();
  const cancel = () => {
    clearTimeout(timer.current);
    clearTimeout(settle.current);
  };
  const close = useCallback(() => {
    cancel();
    setOpen(false);
    setFloating(false);
  }, []);
  useEffect(() => {
    if (!enabled) close();
  }, [enabled, close]);
  useEffect(() => cancel, []);
  const enter = () => {
    if (!enabled) return;
    cancel();
    timer.current = setTimeout(() => {
      setOpen(true);
      setFloating(true);
    }, hoverOpenDelayMs);
  };
  const leave = () => {
    if (!enabled) return;
    cancel();
    timer.current = setTimeout(() => {
      setOpen(false);
      settle.current = setTimeout(() => setFloating(false), hoverClosingMs);
    }, hoverCloseDelayMs);
  };
  return { open: enabled && open, floating: enabled && floating, enter, leave, close };
}

export interface MailboxLayout {
  prefs: LayoutPrefs;
  narrow: boolean;
  // The effective mode and its width.
  railMode: RailMode;
  railWidth: number;
  // Icons mode and not floating open.
  compact: boolean;
  hoverExpand: boolean;
  hover: RailHover;
  resizing: boolean;
  cycleRail: () => void;
  expandRail: () => void;
  setRailMode: (mode: RailMode) => void;
  resizeRailStart: () => void;
  resizeRail: (dx: number) => void;
  // Any handle's drag start and end.
  resizeStart: () => void;
  resizeEnd: () => void;
  setListFraction: (fraction: number) => void;
  setComposeFraction: (fraction: number) => void;
}

export function useMailboxLayout(): MailboxLayout {
  // Read once per mount; every change is written back as one record.
  useState(() => layoutStore.reload());
  const prefs = layoutStore.use();
  const narrow = useNarrowWindow();
  const [narrowOverride, setNarrowOverride] = useState<RailMode | null>(null);
  const [resizing, setResizing] = useState(false);
  const hoverExpand = useRailHoverExpand();

  // The mode chosen in a narrow window lasts until it is wide again.
  useEffect(() => {
    if (!narrow) setNarrowOverride(null);
  }, [narrow]);

  const railMode = effectiveRailMode(prefs.railMode, narrow, narrowOverride);
  const hover = useRailHover(hoverExpand && railMode !== "full");

  const latest = useRef({ narrow, railMode });
  latest.current = { narrow, railMode };

  const update = useCallback((patch: Partial<LayoutPrefs>) => {
    const current = layoutStore.get();
    const next = { ...current, ...patch };
    if (Object.entries(patch).some(([key, value]) => current[key as keyof LayoutPrefs] !== value)) layoutStore.set(next);
  }, []);

  const setRailMode = useCallback(
    (mode: RailMode) => {
      if (latest.current.narrow) setNarrowOverride(mode);
      else update({ railMode: mode });
    },
    [update],
  );

  const closeHover = hover.close;
  const cycleRail = useCallback(() => {
    closeHover();
    setRailMode(nextRailMode(latest.current.railMode));
  }, [closeHover, setRailMode]);

  const expandRail = useCallback(() => setRailMode("full"), [setRailMode]);

  const drag = useRef<RailDrag | null>(null);
  const resizeRailStart = useCallback(() => {
    drag.current = startRailDrag(latest.current.railMode, layoutStore.get().foldersWidth);
    setResizing(true);
  }, []);
  const resizeRail = useCallback(
    (dx: number) => {
      const before = drag.current ?? startRailDrag(latest.current.railMode, layoutStore.get().foldersWidth);
      const after = railDragStep(before, dx);
      drag.current = after;
      if (after.mode !== before.mode) setRailMode(after.mode);
      update({ foldersWidth: after.foldersWidth });
    },
    [setRailMode, update],
  );
  const resizeStart = useCallback(() => setResizing(true), []);
  const resizeEnd = useCallback(() => {
    drag.current = null;
    setResizing(false);
  }, []);

  return {
    prefs,
    narrow,
    railMode,
    railWidth: railWidth(railMode, prefs.foldersWidth),
    compact: railMode === "icons" && !hover.open,
    hoverExpand,
    hover,
    resizing,
    cycleRail,
    expandRail,
    setRailMode,
    resizeRailStart,
    resizeRail,
    resizeStart,
    resizeEnd,
    setListFraction: useCallback((listFraction: number) => update({ listFraction }), [update]),
    setComposeFraction: useCallback((composeFraction: number) => update({ composeFraction }), [update]),
  };
}
