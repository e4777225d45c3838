// The parts of the screen that load on first use, and the ones fetched ahead
// soon after the screen mounts so that they open without a wait.
import { lazy, useEffect, type ComponentType } from "react";
import { promptDialogModule } from "../core/PromptDialog";

// A part that, once its module is here, renders in the same pass: its loader
// hands React the module at once instead of a promise that settles a task
// later, so an opening after the fetch ahead never shows the fallback.
function readyWhenFetched<P extends object>(load: () => Promise<{ default: ComponentType<P> }>) {
  let fetched: { default: ComponentType<P> } | null = null;
  const fetch = () =>
    load().then((module) => {
      fetched = module;
      return module;
    });
  const now = (module: { default: ComponentType<P> }) =>
    ({ then: (done: (m: typeof module) => void) => done(module) }) as unknown as Promise<typeof module>;
  return { fetch, Lazy: lazy(() => (fetched ? now(fetched) : fetch())) };
}

export const loadReader = () => import("../reader/Reader");
const settingsPart = readyWhenFetched(() => import("../settings/Settings"));
export const loadSettings = settingsPart.fetch;
export const loadSmartFolderModal = () => import("../search/SmartFolderModal");
export const loadAddAccountDialog = () => import("../settings/AddAccountDialog");
export const loadCommandPalette = () => import("../core/CommandPalette");
export const loadSearchModal = () => import("../search/SearchModal");
export const loadSnoozePicker = () => import("./snooze/SnoozePicker");
export const loadShortcuts = () => import("../core/Shortcuts");

export const ReaderLazy = lazy(loadReader);
export const SettingsLazy = settingsPart.Lazy;
export const SmartFolderModalLazy = lazy(loadSmartFolderModal);
export const AddAccountDialogLazy = lazy(loadAddAccountDialog);
export const CommandPaletteLazy = lazy(loadCommandPalette);
export const SearchModalLazy = lazy(loadSearchModal);
export const SnoozePickerLazy = lazy(loadSnoozePicker);
export const ShortcutsLazy = lazy(loadShortcuts);

export const fetchAheadDelayMs = 1500;

// In this order: the reader opens first and most often. The composer and
// the week view load when first shown.
export const fetchedAhead: readonly (readonly [string, () => Promise<unknown>])[] = [
  ["Reader", loadReader],
  ["Settings", loadSettings],
  ["SmartFolderModal", loadSmartFolderModal],
  ["AddAccountDialog", loadAddAccountDialog],
  ["PromptDialog", promptDialogModule],
  ["CommandPalette", loadCommandPalette],
  ["SearchModal", loadSearchModal],
  ["SnoozePicker", loadSnoozePicker],
  ["Shortcuts", loadShortcuts],
];

// A failure is ignored: the part loads again when first shown.
export function fetchAhead(parts = fetchedAhead): void {
  for (const [, load] of parts) load().catch(() => {});
}

// Soon after the screen mounts, unless it has gone by then.
export function useFetchAhead(parts = fetchedAhead): void {
  useEffect(() => {
    const timer = setTimeout(() => fetchAhead(parts), fetchAheadDelayMs);
    return () => clearTimeout(timer);
  }, [parts]);
}
