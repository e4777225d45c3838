// Settings over the mailbox screen: whether they are open and on which page,
// the ways in that do not pass through a button (the tray's "Settings…"),
// and what closes them (a view change, a composer opening). Whenever they
// close, the page asked for is forgotten. The state sits in a store of its
// own, so opening and closing redraws Settings alone, not the screen.
import { useEffect, useState } from "react";
import { useShellEvent } from "../../core/shell";
import type { Mailbox } from "../model/Mailbox";
import { Store } from "../model/store";

export interface SettingsState {
  open: boolean;
  // The page asked for, or null for the first page.
  page: string | null;
}

const closed: SettingsState = { open: false, page: null };

export class SettingsControl {
  readonly store = new Store<SettingsState>(closed);
  private keep = false;
  private comeBack: (() => void) | null = null;

  get open(): boolean {
    return this.store.getState().open;
  }

  openSettings = (page?: string | null): void => {
    const { page: current } = this.store.getState();
    this.store.set({ open: true, page: page ?? current });
  };

  // Opened from another page (the week view), which comes back when they close.
  openSettingsOver = (comeBack: () => void): void => {
    this.openSettings();
    this.comeBack = comeBack;
  };

  closeSettings = (): void => {
    const comeBack = this.open ? this.comeBack : null;
    this.comeBack = null;
    this.store.set(closed);
    comeBack?.();
  };

  toggleSettings = (): void => {
    if (this.open) this.closeSettings();
    else this.openSettings();
  };

  // Runs a change of view that leaves Settings open (after an account's removal).
  keepingSettings = (change: () => void): void => {
    this.keep = true;
    try {
      change();
    } finally {
      this.keep = false;
    }
  };

  viewChanging = (): void => {
    if (!this.keep) this.closeSettings();
  };
}

export function useSettingsHost(box: Mailbox, composerOpen: boolean): SettingsControl {
  const [control] = useState(() => new SettingsControl());
  useEffect(() => box.onViewChange(control.viewChanging), [box, control]);
  // A composer window that opens takes the place of Settings.
  useEffect(() => {
    if (composerOpen) control.closeSettings();
  }, [composerOpen, control]);
  useShellEvent("tray-settings", () => control.openSettings());
  return control;
}
