// Settings over the mailbox screen: whether they are open and on which page,
// the ways in that do not pass through a button (the tray's "Settings…"),
// and what closes them (a view change, a composer opening). Whenever they
// close, the page asked for is forgotten.
import { useCallback, useEffect, useRef, useState } from "react";
import { useShellEvent } from "../../core/shell";
import type { Mailbox } from "../model/Mailbox";
import { loadAiSwitches, reloadAccounts } from "../placesLoading";

export interface SettingsHost {
  open: boolean;
  // The page asked for, or null for the first page.
  page: string | null;
  openSettings: (page?: string | null) => void;
  closeSettings: () => void;
  toggleSettings: () => void;
  // Runs a change of view that leaves Settings open (after an account's removal).
  keepingSettings: (change: () => void) => void;
}

export function useSettingsHost(box: Mailbox, composerOpen: boolean): SettingsHost {
  const [state, setState] = useState<{ open: boolean; page: string | null }>({ open: false, page: null });
  const keep = useRef(false);

  const openSettings = useCallback((page?: string | null) => setState((s) => ({ open: true, page: page ?? s.page })), []);
  const closeSettings = useCallback(() => setState({ open: false, page: null }), []);
  const toggleSettings = useCallback(() => setState((s) => (s.open ? { open: false, page: null } : { ...s, open: true })), []);
  const keepingSettings = useCallback((change: () => void) => {
    keep.current = true;
    try {
      change();
    } finally {
      keep.current = false;
    }
  }, []);

  useEffect(
    () =>
      box.onViewChange(() => {
        if (!keep.current) closeSettings();
      }),
    [box, closeSettings],
  );

  // A composer window that opens takes the place of Settings.
  useEffect(() => {
    if (composerOpen) closeSettings();
  }, [composerOpen, closeSettings]);

  // Each opening shows the accounts and AI switches as they are now.
  useEffect(() => {
    if (!state.open) return;
    reloadAccounts(box);
    loadAiSwitches(box);
  }, [state.open, box]);

  useShellEvent("tray-settings", () => openSettings());

  return { ...state, openSettings, closeSettings, toggleSettings, keepingSettings };
}
