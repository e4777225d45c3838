// The rules of the mailbox screen's layout: the rail's effective mode and
// width, the rail drag with its mode thresholds, how list, reader and composer
// share the work area, the column handles' bounds and when the day drawer shows.
// Plain functions; the screen's hooks hold the state.
import type { LayoutPrefs, RailMode } from "../../core/preferences";

export type { LayoutPrefs, RailMode };

export const iconRailWidth = 48;
export const fullRailMin = 150;
export const fullRailMax = 340;
// While dragging: full → icons below, icons → hidden below, icons → full above, hidden → icons above.
export const fullToIconsBelow = 100;
export const iconsToHiddenBelow = 16;
export const iconsToFullAbove = 100;
export const hiddenToIconsAbove = 32;
export const hoverStripWidth = 8;
export const hoverOpenDelayMs = 120;
export const hoverCloseDelayMs = 250;
export const hoverClosingMs = 250;
export const listMinWidth = 208;
export const fractionMin = 0.25;
export const fractionMax = 0.75;
export const dayDrawerWidth = "clamp(300px, 25vw, 380px)";
export const overlayHeaderInset = 96;

const clamp = (value: number, min: number, max: number) => Math.min(max, Math.max(min, value));

// In a wide window the stored mode; in a narrow one the mode chosen there, else
// "hidden" when that is stored, else "icons".
export function effectiveRailMode(stored: RailMode, narrow: boolean, narrowOverride: RailMode | null): RailMode {
  if (!narrow) return stored;
  if (narrowOverride !== null) return narrowOverride;
  return stored === "hidden" ? "hidden" : "icons";
}

export function nextRailMode(mode: RailMode): RailMode {
  return mode === "full" ? "icons" : mode === "icons" ? "hidden" : "full";
}

export function railWidth(mode: RailMode, foldersWidth: number): number {
  return mode === "full" ? foldersWidth : mode === "icons" ? iconRailWidth : 0;
}

// One drag of the rail's handle: the mode and a virtual width that follows
// the pointer, the stored full width, and that width at the drag's start.
export interface RailDrag {
  mode: RailMode;
  tracked: number;
  foldersWidth: number;
  startWidth: number;
}

export function startRailDrag(mode: RailMode, foldersWidth: number): RailDrag {
  return { mode, tracked: railWidth(mode, foldersWidth), foldersWidth, startWidth: foldersWidth };
}

export function railDragStep(drag: RailDrag, dx: number): RailDrag {
  const tracked = drag.tracked + dx;
  switch (drag.mode) {
    case "full":
      // Going to icons gives back the width the drag started from.
      if (tracked < fullToIconsBelow) return { ...drag, mode: "icons", tracked: iconRailWidth, foldersWidth: drag.startWidth };
      {
        const capped = Math.min(tracked, fullRailMax);
        return { ...drag, tracked: capped, foldersWidth: clamp(capped, fullRailMin, fullRailMax) };
      }
    case "icons":
      if (tracked < iconsToHiddenBelow) return { ...drag, mode: "hidden", tracked: 0 };
      if (tracked > iconsToFullAbove) return { ...drag, mode: "full", tracked: drag.foldersWidth };
      return { ...drag, tracked };
    case "hidden":
      if (tracked > hiddenToIconsAbove) return { ...drag, mode: "icons", tracked: iconRailWidth };
      return { ...drag, tracked };
  }
}

export type ComposerSize = "full" | "half" | "min";

export interface PaneSituation {
  threadOpen: boolean;
  // A composer window is open and not minimised.
  composerShown: boolean;
  narrow: boolean;
  fullView: boolean;
  // The composer covers the email.
  over: boolean;
  composerSize: ComposerSize;
  listFraction: number;
  composeFraction: number;
}

export interface PaneArrangement {
  listHidden: boolean;
  readerHidden: boolean;
  composerBesideList: boolean;
  // Flex shares; 0 collapses a pane.
  list: number;
  reader: number;
  composer: number;
  listMinWidth: number;
  // The handle between list and reader, and the one before the composer.
  listHandle: boolean;
  composeHandle: boolean;
}

export function arrangePanes(s: PaneSituation): PaneArrangement {
  const T = s.threadOpen;
  const C = s.composerShown;
  const N = s.narrow;
  const O = s.over;
  const listHidden = (N && (C || T)) || (s.fullView && T) || (C && T && O && !N);
  const readerHidden = C && (N || (T && O));
  const composerBesideList = C && !T && !N && s.composerSize === "half";

  let list: number;
  if (listHidden) list = 0;
  else if (C) list = composerBesideList ? 1 - s.composeFraction : 0;
  else if (T && !N) list = s.listFraction;
  else list = 1;

  let reader: number;
  if (readerHidden || !T) reader = 0;
  else if (N) reader = 1;
  else if (C) reader = 1 - s.composeFraction;
  else if (listHidden) reader = 1;
  else reader = 1 - s.listFraction;

  let composer = 0;
  if (C) composer = (T || composerBesideList) && !N && !O ? s.composeFraction : 1;

  return {
    listHidden,
    readerHidden,
    composerBesideList,
    list,
    reader,
    composer,
    listMinWidth: list > 0 && list < 1 ? listMinWidth : 0,
    listHandle: T && !C && !N && !s.fullView,
    composeHandle: C && !N && !O && (T || composerBesideList),
  };
}

// The list's new share after its handle moved by dx; null when nothing is measured.
export function listFractionAfterDrag(listWidth: number, readerWidth: number, dx: number): number | null {
  const sum = listWidth + readerWidth;
  if (sum <= 0) return null;
  return clamp((listWidth + dx) / sum, Math.max(fractionMin, listMinWidth / sum), fractionMax);
}

// The composer's new share after the handle on its left moved by dx.
export function composeFractionAfterDrag(leftWidth: number, composerWidth: number, dx: number): number | null {
  const sum = leftWidth + composerWidth;
  if (sum <= 0) return null;
  return clamp((composerWidth - dx) / sum, fractionMin, fractionMax);
}

// The invitation the reader shows, as the drawer tells one from another.
export interface InviteIdentity {
  uid: string;
  start: string;
}

export function inviteKey(invite: InviteIdentity | null | undefined): string | null {
  return invite ? `${invite.uid}\u0000${invite.start}` : null;
}

// Wide windows only: pinned open, or an invitation other than the one whose
// drawer the user closed last.
export function dayDrawerShown(narrow: boolean, pinned: boolean, invite: string | null, closedInvite: string | null): boolean {
  if (narrow) return false;
  return pinned || (invite !== null && invite !== closedInvite);
}

// What toggling does: closing unpins and remembers the invitation shown, so
// that it does not reopen for it; opening pins.
export function toggledDayDrawer(
  shown: boolean,
  invite: string | null,
  closedInvite: string | null,
): { pinned: boolean; closedInvite: string | null } {
  return shown ? { pinned: false, closedInvite: invite ?? closedInvite } : { pinned: true, closedInvite };
}
