// The screen's keys: the palette and the shortcut sheet, the rail, refresh
// and compose keys, select-all, Tab through the inbox splits, moving through
// the list and acting on the selected thread, and Escape to step back. The
// order decides what a key does while a dialog or a text field has the focus.
import { useEffect, useRef } from "react";
import { inviteAnswerEvent, type InviteAnswer } from "../../calendar/invitation";
import { bindingFromEvent, hasCommandModifier, matchesShortcut } from "../../core/keymap";
import { selectAllInEmailFrame } from "../../reader/frames";
import { archiveThreadAt, trashChecked, trashThreadAt } from "../actions/removal";
import { starThreads } from "../actions/marks";
import { undoLastChange } from "../actions/undo";
import type { ThreadSummary } from "../api";
import { changeView } from "../loading";
import type { Mailbox } from "../model/Mailbox";
import type { CheckedThreads } from "../selection";
import { checkAllShown, clearChecked, moveSelection, select } from "../selecting";
import { sameView, type View } from "../views";
import type { ScreenLayer, ScreenLayers } from "./screenLayers";

// What the keys read and do: the list and selection as they stand, and the
// screen's actions on them.
export interface ScreenKeyModel {
  getState(): { shown: readonly ThreadSummary[]; selected: number; checked: CheckedThreads; view: View; searchText: string };
  readonly canModify: boolean;
  select(index: number): void;
  moveSelection(step: 1 | -1): void;
  clearChecked(): void;
  checkAllShown(): void;
  changeView(view: View): void;
  archiveAt(index: number): void;
  trashAt(index: number): void;
  trashChecked(): void;
  star(ids: string[], on: boolean): void;
  // The undo key; true when something was undone.
  undo(): boolean;
}

export function screenKeyModel(box: Mailbox): ScreenKeyModel {
  return {
    getState: () => {
      const { shown, view, searchText } = box.list.getState();
      const { selected, checked } = box.selection.getState();
      return { shown, view, searchText, selected, checked };
    },
    get canModify() {
      return box.canModify;
    },
    select: (index) => select(box, index),
    moveSelection: (step) => moveSelection(box, step),
    clearChecked: () => clearChecked(box),
    checkAllShown: () => checkAllShown(box),
    changeView: (view) => changeView(box, view),
    archiveAt: (index) => archiveThreadAt(box, index),
    trashAt: (index) => trashThreadAt(box, index),
    trashChecked: () => trashChecked(box),
    star: (ids, on) => starThreads(box, ids, on),
    undo: () => undoLastChange(box),
  };
}

export interface ScreenKeyHost {
  fullView: boolean;
  setFullView: (on: boolean) => void;
  onSnooze: (ids: string[]) => void;
  // The menus and dialogs over the screen (the prompt, the pickers, the menus
  // of the rail and the list, the smart-folder and add-account dialogs).
  layers?: Pick<ScreenLayers, "isOpen" | "closer">;
  // The week page has its own keys; the list's wait while it is open.
  weekOpen?: boolean;
  // The rail's next mode and the day panel; absent, the keys do nothing.
  onCycleRail?: () => void;
  onToggleDayPanel?: () => void;
  // Opens the week page.
  onOpenWeek?: () => void;
  // A composer shown (not minimised) closes on Escape.
  onCloseComposer?: () => void;
  // "Get new mail and events".
  onRefresh?: () => void;
  // The command palette and the shortcut sheet; absent, their keys do nothing.
  paletteOpen?: boolean;
  onTogglePalette?: () => void;
  // The search dialog; the "search" key opens and closes it.
  searchOpen?: boolean;
  onToggleSearch?: () => void;
  sheetOpen?: boolean;
  onToggleSheet?: () => void;
  // Settings over the screen; the "settings" key opens and closes them.
  settingsOpen?: boolean;
  onToggleSettings?: () => void;
  // A new message, when the account may send.
  onCompose?: () => void;
  // A reply, reply all or forward of the selected thread, when the account may send.
  onReply?: (mode: "reply" | "replyAll" | "forward", threadId: string) => void;
  // Tab moves through these views; a composer window (even minimised), a
  // drop-down of the bulk bar or one of the menus and pickers leaves Tab to the page.
  splitViews?: readonly View[];
  tabLeftToPage?: boolean;
  // The thread menu is open; Escape closes it.
  onCloseMenu?: () => void;
}

const isOpen = (host: ScreenKeyHost, name: ScreenLayer) => host.layers?.isOpen(name) ?? false;

// What Escape does, the first row that matches: its number, what it does
// (nothing for the add-account dialog, which handles the key itself) and
// whether the key's default action is prevented.
export interface EscapeStep {
  row: number;
  act?: () => void;
  prevent: boolean;
}

const escapeLayerRows: readonly [number, ScreenLayer][] = [
  [1, "prompt"],
  [2, "snooze"],
  [3, "followUp"],
  [4, "threadMenu"],
  [5, "iconPicker"],
  [6, "accountMenu"],
  [7, "sidebarMenu"],
  [8, "overflowMenu"],
  [9, "smartFolder"],
];

export function escapeStep(box: ScreenKeyModel, host: ScreenKeyHost, typing: boolean): EscapeStep | null {
  for (const [row, name] of escapeLayerRows) {
    const close = name === "threadMenu" ? (host.onCloseMenu ?? host.layers?.closer(name)) : host.layers?.closer(name);
    if (close) return { row, act: close, prevent: true };
  }
  if (host.paletteOpen && host.onTogglePalette) return { row: 10, act: host.onTogglePalette, prevent: true };
  if (host.searchOpen && host.onToggleSearch) return { row: 11, act: host.onToggleSearch, prevent: true };
  if (host.sheetOpen && host.onToggleSheet) return { row: 12, act: host.onToggleSheet, prevent: true };
  if (isOpen(host, "addAccount")) return { row: 13, prevent: false };
  if (host.settingsOpen && host.onToggleSettings) return { row: 14, act: host.onToggleSettings, prevent: true };
  if (host.onCloseComposer) return { row: 15, act: host.onCloseComposer, prevent: true };
  if (host.fullView) return { row: 16, act: () => host.setFullView(false), prevent: true };
  if (box.getState().checked.ids.size > 0) return { row: 17, act: () => box.clearChecked(), prevent: false };
  if (!typing) return { row: 18, act: () => box.select(-1), prevent: false };
  return null;
}

// The invitation keys answer the open thread's invitation; its card takes the event.
const inviteKeys: readonly [string, InviteAnswer][] = [
  ["inviteAccept", "accepted"],
  ["inviteMaybe", "tentative"],
  ["inviteDecline", "declined"],
];

function inTextField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement || target.isContentEditable;
}

// The split after (or before, with Shift) the shown one; the first when the
// search box has text or the view is not a split.
export function nextSplit(splits: readonly View[], view: View, searching: boolean, back: boolean): View | undefined {
  const n = splits.length;
  if (n === 0) return undefined;
  const current = searching ? -1 : splits.findIndex((split) => sameView(split, view));
  const next = current === -1 ? 0 : back ? (current - 1 + n) % n : (current + 1) % n;
  return splits[next];
}

// A modal dialog the screen does not own is open (What's new, the update
// prompt): it has the keys wherever the focus is. Tab, Enter and Escape must
// reach it, not switch splits, open full view or act on the list behind it.
const ownDialogs: readonly ScreenLayer[] = ["prompt", "snooze", "followUp", "smartFolder", "addAccount"];

function foreignDialogOpen(host: ScreenKeyHost): boolean {
  if (host.paletteOpen || host.sheetOpen || host.searchOpen) return false;
  if (ownDialogs.some((name) => isOpen(host, name))) return false;
  return document.querySelector('[aria-modal="true"]') !== null;
}

// While one of these is open Tab moves the focus as usual.
const tabLayers: readonly ScreenLayer[] = [
  "prompt",
  "threadMenu",
  "sidebarMenu",
  "overflowMenu",
  "iconPicker",
  "accountMenu",
  "smartFolder",
  "snooze",
  "followUp",
];

export function handleScreenKey(box: ScreenKeyModel, host: ScreenKeyHost, event: KeyboardEvent): void {
  if (event.target instanceof Element && event.target.closest("[data-header-menu]")) return;
  if (foreignDialogOpen(host)) return;
  const typing = inTextField(event.target);
  if (event.key === "Escape") {
    if (event.target instanceof Element && event.target.closest('[role="dialog"]')) return;
    // The week page answers Escape itself.
    if (host.weekOpen) return;
    const step = escapeStep(box, host, typing);
    if (step?.prevent) event.preventDefault();
    step?.act?.();
    return;
  }
  const binding = bindingFromEvent(event);
  const plainTab = event.key === "Tab" && !event.ctrlKey && !event.metaKey && !event.altKey;
  if (!plainTab && (binding === null || (typing && !hasCommandModifier(binding)))) return;
  const fires = (id: string) => binding !== null && matchesShortcut(event, id);
  if (host.onTogglePalette && fires("palette")) {
    event.preventDefault();
    if (host.searchOpen) host.onToggleSearch?.();
    host.onTogglePalette();
    return;
  }
  if (host.onToggleSearch && fires("search")) {
    event.preventDefault();
    if (host.paletteOpen) host.onTogglePalette?.();
    host.onToggleSearch();
    return;
  }
  if (host.onCycleRail && fires("toggleRail")) {
    event.preventDefault();
    host.onCycleRail();
    return;
  }
  if (host.onRefresh && fires("refresh")) {
    event.preventDefault();
    // Holding the key down fetches once.
    if (!event.repeat) host.onRefresh();
    return;
  }
  if (host.onToggleSettings && fires("settings")) {
    event.preventDefault();
    if (host.paletteOpen) host.onTogglePalette?.();
    if (host.searchOpen) host.onToggleSearch?.();
    host.onToggleSettings();
    return;
  }
  const s = box.getState();
  const selectedThread = s.selected >= 0 ? s.shown[s.selected] : undefined;
  // The prompt and the smart-folder dialog hold the keys too: a list key
  // must not act on the list behind a question.
  const dialogOpen =
    host.paletteOpen ||
    host.searchOpen ||
    (["snooze", "followUp", "addAccount", "prompt", "smartFolder"] as const).some((name) => isOpen(host, name));
  // A composer opened from the week page would open unseen behind it.
  const composing = !dialogOpen && !host.sheetOpen && !host.settingsOpen && !host.weekOpen;
  if (composing && fires("compose")) {
    if (host.onCompose) {
      event.preventDefault();
      host.onCompose();
    }
    return;
  }
  if (composing) {
    const mode = fires("reply") ? "reply" : fires("replyAll") ? "replyAll" : fires("forward") ? "forward" : null;
    if (mode) {
      if (host.onReply && selectedThread) {
        event.preventDefault();
        host.onReply(mode, selectedThread.id);
      }
      return;
    }
  }
  if (typing || dialogOpen) return;
  if (host.onToggleSheet && fires("help")) {
    event.preventDefault();
    host.onToggleSheet();
    return;
  }
  if (host.sheetOpen || host.settingsOpen || host.weekOpen) return;
  if (fires("undo")) {
    if (box.undo()) event.preventDefault();
    return;
  }
  if (fires("selectAll")) {
    event.preventDefault();
    if (s.checked.ids.size === 0 && selectAllInEmailFrame()) return;
    box.checkAllShown();
    return;
  }
  if (plainTab) {
    if (host.tabLeftToPage || host.onCloseMenu || !host.splitViews || tabLayers.some((name) => isOpen(host, name))) return;
    const next = nextSplit(host.splitViews, s.view, s.searchText.trim() !== "", event.shiftKey);
    if (next) {
      event.preventDefault();
      box.changeView(next);
    }
    return;
  }
  if (host.onToggleDayPanel && fires("dayPanel")) {
    event.preventDefault();
    host.onToggleDayPanel();
    return;
  }
  if (host.onOpenWeek && fires("weekView")) {
    event.preventDefault();
    host.onOpenWeek();
    return;
  }
  if (s.shown.length === 0) return;
  const answer = selectedThread ? inviteKeys.find(([id]) => fires(id))?.[1] : undefined;
  // Star and snooze act on the checked threads, else on the selected one.
  const targets = s.checked.ids.size > 0 ? [...s.checked.ids] : selectedThread ? [selectedThread.id] : [];
  const inTrash = s.view.kind === "system" && s.view.id === "TRASH";
  if (fires("next")) {
    event.preventDefault();
    box.moveSelection(1);
  } else if (fires("prev")) {
    event.preventDefault();
    box.moveSelection(-1);
  } else if (answer) {
    event.preventDefault();
    window.dispatchEvent(new CustomEvent(inviteAnswerEvent, { detail: answer }));
  } else if (event.key === "Enter" && s.selected >= 0) {
    event.preventDefault();
    host.setFullView(true);
  } else if (fires("archive")) {
    if (box.canModify && selectedThread) {
      event.preventDefault();
      box.archiveAt(s.selected);
    }
  } else if (fires("trash")) {
    if (box.canModify && !inTrash && s.checked.ids.size > 0) {
      event.preventDefault();
      box.trashChecked();
    } else if (box.canModify && !inTrash && selectedThread) {
      event.preventDefault();
      box.trashAt(s.selected);
    }
  } else if (fires("snooze")) {
    if (box.canModify && targets.length > 0) {
      event.preventDefault();
      host.onSnooze(targets);
    }
  } else if (fires("star")) {
    if (box.canModify && targets.length > 0) {
      event.preventDefault();
      const wanted = new Set(targets);
      const found = s.shown.filter((t) => wanted.has(t.id));
      box.star(targets, !(found.length > 0 && found.every((t) => t.starred === 1)));
    }
  }
}

// Listens on the window while the screen is mounted.
export function useScreenKeys(box: Mailbox, host: ScreenKeyHost): void {
  const latest = useRef(host);
  latest.current = host;
  useEffect(() => {
    const model = screenKeyModel(box);
    const onKey = (event: KeyboardEvent) => handleScreenKey(model, latest.current, event);
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [box]);
}
