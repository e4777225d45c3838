// The main window's root: the connection gate, covered by the start screen
// until the gate reports ready (or the start screen gives up waiting).
import { useCallback, useState } from "react";
import { PaperPlaneSplash } from "../core/splash";
import { ConnectionGate } from "./ConnectionGate";

export function AppRoot() {
  const [ready, setReady] = useState(false);
  const onReady = useCallback(() => setReady(true), []);
  return (
    <>
      <ConnectionGate onReady={onReady} />
      <PaperPlaneSplash ready={ready} />
    </>
  );
}
