// The update prompt: a new version is ready to install or to download.
import { useState } from "react";
import { restartToUpdate, useUpdateStatus } from "./update";

export function UpdateToast() {
  const status = useUpdateStatus();
  const [later, setLater] = useState<string | null>(null);
  const [restarting, setRestarting] = useState(false);

  const version = status?.version ?? "";
  const ready = status?.state === "ready";
  const available = status?.state === "available" && !!status.downloadUrl;
  if (!version || version === later || (!ready && !available)) return null;

  const restart = () => {
    if (restarting) return;
    setRestarting(true);
    restartToUpdate().catch(() => setRestarting(false));
  };

  return (
    <div
      role="status"
      className="anim-toast-in fixed bottom-5 right-5 z-40 flex items-center gap-3 rounded-lg border border-line bg-elevated px-4 py-3 text-sm text-ink shadow-lg"
    >
      <span>{ready ? `Quillpost ${version} is ready. Restart to update.` : `Quillpost ${version} is available.`}</span>
      {ready ? (
        <button type="button" className="font-medium text-accent" disabled={restarting} onClick={restart}>
          {restarting ? "Restarting…" : "Restart"}
        </button>
      ) : (
        <a className="font-medium text-accent" href={status?.downloadUrl ?? undefined}>
          Download
        </a>
      )}
      <button type="button" className="text-muted" onClick={() => setLater(version)}>
        Later
      </button>
    </div>
  );
}
