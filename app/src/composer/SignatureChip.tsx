// The pending signature under the editor: a chip that opens it into the
// message, and a button that drops it for this message.
import { PenLine, X } from "lucide-react";
import { IconButton } from "../core/IconButton";
import { signatureText } from "./signature";

export interface SignatureChipProps {
  html: string;
  onShow: () => void;
  onRemove: () => void;
}

export function signatureChipLabel(html: string): string {
  return signatureText(html).split("\n")[0] || "Signature";
}

export function SignatureChip({ html, onShow, onRemove }: SignatureChipProps) {
  return (
    <div className="flex min-w-0 items-center gap-0.5">
      <button
        type="button"
        title="Show the signature (to change it for this message)"
        className="flex h-7 min-w-0 items-center gap-1.5 rounded-md border border-line px-2 text-xs text-muted hover:bg-hover hover:text-ink"
        onClick={onShow}
      >
        <PenLine size={13} aria-hidden className="shrink-0" />
        <span className="truncate">{signatureChipLabel(html)}</span>
      </button>
      <IconButton label="Send this message without the signature" icon={X} size="sm" onClick={onRemove} />
    </div>
  );
}
