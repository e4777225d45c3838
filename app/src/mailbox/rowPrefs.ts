// The thread list's display flags, stored together under one key.
import { rowPrefsStore, type RowPrefs } from "../core/preferences";

export type { RowPrefs };

export const rowPrefsKey = rowPrefsStore.key;

export const useRowPrefs = (): RowPrefs => rowPrefsStore.use();

export function setRowPref(flag: keyof RowPrefs, on: boolean): void {
  rowPrefsStore.set({ ...rowPrefsStore.get(), [flag]: on });
}
