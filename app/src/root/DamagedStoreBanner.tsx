// Tells the user that the engine found its mail store damaged at start, set it
// aside and began a new one; the engine says so in every `welcome` of that run.
import { useEffect, useState } from "react";
import { TriangleAlert, X } from "lucide-react";
import { IconButton } from "../core/IconButton";
import { sidecar, type ConnectionSnapshot } from "../core/sidecar";

// The name the damaged store was moved to, when this run of the engine moved one.
export function damagedStoreOf(snapshot: ConnectionSnapshot): string | null {
  const name = snapshot.welcome?.damagedStore;
  return typeof name === "string" && name !== "" ? name : null;
}

export function DamagedStoreBanner() {
  const [name, setName] = useState<string | null>(null);
  const [dismissed, setDismissed] = useState<string | null>(null);

  useEffect(
    () =>
      sidecar.subscribe((snapshot) => {
        // Kept across a drop: the next welcome of the same run says it again.
        const found = damagedStoreOf(snapshot);
        if (found) setName(found);
      }),
    [],
  );

  if (!name || name === dismissed) return null;
  return (
    <div
      role="alert"
      className="anim-fade-in fixed inset-x-0 top-3 z-50 mx-auto flex w-fit max-w-[min(40rem,calc(100vw-2rem))] items-center gap-2.5 rounded-lg border border-[color-mix(in_oklab,var(--danger)_35%,transparent)] bg-[color-mix(in_oklab,var(--danger)_10%,var(--surface))] py-1.5 pr-1.5 pl-3 text-sm text-ink shadow-xl"
    >
      <TriangleAlert size={15} aria-hidden className="shrink-0 text-danger" />
      <span className="min-w-0 flex-1 break-words">
        Your mail store was damaged, so Quillpost set it aside as <span className="whitespace-nowrap">“{name}”</span>{" "}
        in its data folder and started a new one.
      </span>
      <IconButton label="Dismiss" icon={X} size="sm" onClick={() => setDismissed(name)} />
    </div>
  );
}
