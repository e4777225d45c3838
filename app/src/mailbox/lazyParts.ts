// The parts of the screen that load on first use.
import { lazy } from "react";

export const loadReader = () => import("../reader/Reader");
export const loadSnoozePicker = () => import("./snooze/SnoozePicker");

export const ReaderLazy = lazy(loadReader);
export const SnoozePickerLazy = lazy(loadSnoozePicker);
export const CommandPaletteLazy = lazy(() => import("../core/CommandPalette"));
export const ShortcutsLazy = lazy(() => import("../core/Shortcuts"));
export const AddAccountDialogLazy = lazy(() => import("../settings/AddAccountDialog"));
