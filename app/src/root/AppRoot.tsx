// The main window's root: the connection gate, covered by the start screen
// until the gate reports ready (or the start screen gives up waiting).
import { useCallback, useMemo, useState } from "react";
import { PaperPlaneSplash } from "../core/splash";
import { ConnectionGate } from "./ConnectionGate";

export function AppRoot({ datesLoaded }: { datesLoaded?: Promise<void> }) {
  const [ready, setReady] = useState(false);
  const onReady = useCallback(() => {
    // A user-timing mark for profiles and the start-up benchmark: the start screen may go.
    performance.mark("quillpost:ready");
    setReady(true);
  }, []);
  // The same element each time, so that the report does not render the whole
  // mailbox again just to hand the start screen its cue.
  const gate = useMemo(() => <ConnectionGate onReady={onReady} datesLoaded={datesLoaded} />, [onReady, datesLoaded]);
  return (
    <>
      {gate}
      <PaperPlaneSplash ready={ready} />
    </>
  );
}
