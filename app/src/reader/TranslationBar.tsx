// The status line above a translated email: what happened, the switch
// between translation and original, and a close button.
import { Languages, Loader2, X } from "lucide-react";
import { IconButton } from "../core/IconButton";
import type { WholeTranslation } from "./frameTranslation";
import { translateTarget, useTranslateTarget } from "./translation";

export function translationBarText(whole: Exclude<WholeTranslation, null>, target: string): string {
  switch (whole.phase) {
    case "loading":
      return `Translating into ${target}…`;
    case "failed":
      return `Translation failed: ${whole.message}`;
    case "done":
      if (whole.result.same) return `This email is already in ${target}.`;
      if (whole.original) return "Showing the original.";
      return `Translated from ${whole.result.from}.${whole.result.cut ? " The email is long, so only its first part was translated." : ""}`;
  }
}

export function TranslationBar({
  translation,
}: {
  translation: { whole: WholeTranslation; toggle(): void; clear(): void };
}) {
  const chosen = useTranslateTarget();
  const { whole } = translation;
  if (!whole) return null;
  const target = translateTarget(chosen);
  const flips = whole.phase === "done" && !whole.result.same;
  return (
    <div role="status" className="mx-4 mb-2 flex items-center gap-2 rounded-md bg-elevated px-3 py-1.5 text-xs text-muted">
      <Languages size={14} aria-hidden className="shrink-0" />
      {whole.phase === "loading" && <Loader2 size={14} aria-hidden className="shrink-0 animate-spin" />}
      <span className={`min-w-0 flex-1 ${whole.phase === "failed" ? "text-danger" : ""}`}>{translationBarText(whole, target)}</span>
      {flips && (
        <button
          type="button"
          className="shrink-0 rounded-md px-2 py-0.5 font-medium text-ink hover:bg-hover"
          onClick={translation.toggle}
        >
          {whole.original ? "Show translation" : "Show original"}
        </button>
      )}
      {whole.phase !== "loading" && <IconButton label="Close" icon={X} onClick={translation.clear} className="shrink-0" />}
    </div>
  );
}
