// The main window's root: the connection gate, covered by the start screen
// until the gate reports ready (or the start screen gives up waiting).
import { useCallback, useState } from "react";
import { PaperPlaneSplash } from "../core/splash";
import { ConnectionGate } from "./ConnectionGate";

export function AppRoot() {
  const [ready, setReady] = useState(false);
  const onReady = useCallback(() => {
    // A user-timing mark for profiles and the start-up benchmark: the start screen may go.
    performance.mark("quillpost:ready");
    setReady(true);
  }, []);
  return (
    <>
      <ConnectionGate onReady={onReady} />
      <PaperPlaneSplash ready={ready} />
    </>
  );
}
