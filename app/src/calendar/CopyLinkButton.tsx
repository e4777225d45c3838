// The square "Copy link" button of meeting links: a check and "Copied" for a
// moment after the link reached the clipboard.
import { useEffect, useRef, useState } from "react";
import { Check, Copy } from "lucide-react";
import { IconButton } from "../core/IconButton";
import { copyText } from "./copyText";

const copiedMs = 1500;

export function CopyLinkButton({ url, onCopied, className }: { url: string; onCopied?: () => void; className?: string }) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  return (
    <IconButton
      label={copied ? "Copied" : "Copy link"}
      ariaLabel="Copy link"
      icon={copied ? Check : Copy}
      className={className}
      onClick={() => {
        void copyText(url).then((ok) => {
          if (!ok) return;
          setCopied(true);
          clearTimeout(timer.current);
          timer.current = setTimeout(() => setCopied(false), copiedMs);
          onCopied?.();
        });
      }}
    />
  );
}
