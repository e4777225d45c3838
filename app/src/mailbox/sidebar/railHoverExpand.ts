// The switch that lets a collapsed rail open while the pointer rests on it.
import { railHoverExpandStore } from "../../core/preferences";

export function setRailHoverExpand(on: boolean): void {
  railHoverExpandStore.set(on);
}

export function useRailHoverExpand(): boolean {
  return railHoverExpandStore.use();
}
