// Whether the rail is drawn compact (icons only): icons mode, not floating open.
import { createContext, useContext } from "react";

export const RailCompactContext = createContext(false);

export function useRailCompact(): boolean {
  return useContext(RailCompactContext);
}
