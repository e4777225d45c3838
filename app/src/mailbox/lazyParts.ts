// The parts of the screen that load on first use, and the ones fetched ahead
// soon after the screen mounts so that they open without a wait.
import { lazy } from "react";

export const loadReader = () => import("../reader/Reader");
export const loadSettings = () => import("../settings/Settings");
export const loadAddAccountDialog = () => import("../settings/AddAccountDialog");
export const loadCommandPalette = () => import("../core/CommandPalette");
export const loadSnoozePicker = () => import("./snooze/SnoozePicker");
export const loadShortcuts = () => import("../core/Shortcuts");

export const ReaderLazy = lazy(loadReader);
export const SettingsLazy = lazy(loadSettings);
export const AddAccountDialogLazy = lazy(loadAddAccountDialog);
export const CommandPaletteLazy = lazy(loadCommandPalette);
export const SnoozePickerLazy = lazy(loadSnoozePicker);
export const ShortcutsLazy = lazy(loadShortcuts);

export const fetchAheadDelayMs = 1500;

// In this order; a failure is ignored (the part loads again when first shown).
const fetchedAhead = [loadReader, loadSettings, loadAddAccountDialog, loadCommandPalette, loadSnoozePicker, loadShortcuts];

export function fetchAhead(): void {
  for (const load of fetchedAhead) load().catch(() => {});
}
