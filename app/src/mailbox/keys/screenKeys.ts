// The screen's keys so far: moving through the list (next/prev), Enter to
// read the selected thread in full, the snooze key, the rail and day-panel
// keys, and Escape to step back.
import { useEffect, useRef } from "react";
import { bindingFromEvent, hasCommandModifier, matchesShortcut } from "../../core/keymap";
import type { Mailbox } from "../Mailbox";

export interface ScreenKeyHost {
  fullView: boolean;
  setFullView: (on: boolean) => void;
  // Something of the screen (a dialog) has the keys.
  overlayOpen: boolean;
  onSnooze: (ids: string[]) => void;
  // The rail's next mode and the day panel; absent, the keys do nothing.
  onCycleRail?: () => void;
  onToggleDayPanel?: () => void;
  // A composer shown (not minimised) closes on Escape.
  onCloseComposer?: () => void;
}

function inTextField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement || target.isContentEditable;
}

export function handleScreenKey(box: Mailbox, host: ScreenKeyHost, event: KeyboardEvent): void {
  if (event.target instanceof Element && event.target.closest("[data-header-menu]")) return;
  if (host.overlayOpen) return;
  const typing = inTextField(event.target);
  if (event.key === "Escape") {
    if (event.target instanceof Element && event.target.closest('[role="dialog"]')) return;
    if (host.onCloseComposer) {
      event.preventDefault();
      host.onCloseComposer();
    } else if (host.fullView) {
      event.preventDefault();
      host.setFullView(false);
    } else if (box.getState().checked.ids.size > 0) {
      box.clearChecked();
    } else if (!typing) {
      box.select(-1);
    }
    return;
  }
  const binding = bindingFromEvent(event);
  if (binding === null || (typing && !hasCommandModifier(binding))) return;
  if (host.onCycleRail && matchesShortcut(event, "toggleRail")) {
    event.preventDefault();
    host.onCycleRail();
    return;
  }
  if (host.onToggleDayPanel && matchesShortcut(event, "dayPanel")) {
    event.preventDefault();
    host.onToggleDayPanel();
    return;
  }
  const s = box.getState();
  if (s.shown.length === 0) return;
  if (matchesShortcut(event, "next")) {
    event.preventDefault();
    box.moveSelection(1);
  } else if (matchesShortcut(event, "prev")) {
    event.preventDefault();
    box.moveSelection(-1);
  } else if (event.key === "Enter" && !typing && s.selected >= 0) {
    event.preventDefault();
    host.setFullView(true);
  } else if (matchesShortcut(event, "snooze") && box.canModify) {
    const ids = s.checked.ids.size > 0 ? [...s.checked.ids] : s.selected >= 0 ? [s.shown[s.selected]!.id] : [];
    if (ids.length > 0) {
      event.preventDefault();
      host.onSnooze(ids);
    }
  }
}

// Listens on the window while the screen is mounted.
export function useScreenKeys(box: Mailbox, host: ScreenKeyHost): void {
  const latest = useRef(host);
  latest.current = host;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => handleScreenKey(box, latest.current, event);
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [box]);
}
