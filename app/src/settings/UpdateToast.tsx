// The update prompt: a new version is ready to install (Restart) or out for
// download (a link the shell opens in the system browser).
import { useRef, useState } from "react";
import { restartToUpdate, useUpdateStatus } from "./update";

export function UpdateToast() {
  const status = useUpdateStatus();
  const [later, setLater] = useState<string | null>(null);
  const [restarting, setRestarting] = useState(false);
  // The state lags a render behind a second quick press; this does not.
  const restartAsked = useRef(false);

  const version = status?.version ?? "";
  const ready = status?.state === "ready";
  const downloadUrl = status?.state === "available" ? status.downloadUrl ?? "" : "";
  if (!version || version === later || (!ready && !downloadUrl)) return null;

  const restart = () => {
    if (restartAsked.current) return;
    restartAsked.current = true;
    setRestarting(true);
    restartToUpdate().catch(() => {
      restartAsked.current = false;
      setRestarting(false);
    });
  };

  return (
    <div
      role="status"
      className="anim-toast-in fixed right-5 bottom-5 z-40 flex items-center gap-3 rounded-lg border border-line bg-elevated px-4 py-3 text-sm text-ink shadow-lg"
    >
      <span>{ready ? `Quillpost ${version} is ready. Restart to update.` : `Quillpost ${version} is available.`}</span>
      {ready ? (
        <button type="button" className="font-medium text-accent" disabled={restarting} onClick={restart}>
          {restarting ? "Restarting…" : "Restart"}
        </button>
      ) : (
        <a className="font-medium text-accent" href={downloadUrl} rel="noreferrer">
          Download
        </a>
      )}
      <button type="button" className="text-muted" onClick={() => setLater(version)}>
        Later
      </button>
    </div>
  );
}
