// The thread's attachments as one drop-down: a row per file, pressed to save it.
import { useEffect, useRef, useState } from "react";
import { ChevronDown, Download, Paperclip } from "lucide-react";
import { errorText } from "../core/shell";
import {
  attachmentDay,
  attachmentKey,
  safeFileName,
  saveAttachment,
  type ThreadAttachmentEntry,
} from "./attachments";

export function AttachmentsMenu({ entries }: { entries: ThreadAttachmentEntry[] }) {
  const [open, setOpen] = useState(false);
  const [saving, setSaving] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const onPress = (event: MouseEvent) => {
      if (box.current && event.target instanceof Node && box.current.contains(event.target)) return;
      setOpen(false);
    };
    window.addEventListener("mousedown", onPress);
    return () => window.removeEventListener("mousedown", onPress);
  }, [open]);

  const save = (entry: ThreadAttachmentEntry) => {
    const key = attachmentKey(entry);
    setSaving(key);
    setError(null);
    saveAttachment(entry)
      .catch((err: unknown) => setError(errorText(err)))
      .finally(() => setSaving((current) => (current === key ? null : current)));
  };

  const count = entries.length;
  return (
    <div ref={box} className="relative px-6 pb-2" data-header-menu="">
      <button
        type="button"
        aria-expanded={open}
        aria-haspopup="menu"
        onClick={() => setOpen((on) => !on)}
        className="flex items-center gap-1 rounded-md px-2 py-1 text-xs text-muted hover:bg-hover hover:text-ink"
      >
        <Paperclip size={14} aria-hidden />
        {count} {count === 1 ? "attachment" : "attachments"}
        <ChevronDown size={12} aria-hidden />
      </button>
      {open && (
        <div
          role="menu"
          className="absolute left-6 top-full z-50 max-h-64 w-80 overflow-y-auto rounded-lg border border-line bg-elevated py-1 shadow-xl"
        >
          {entries.map((entry) => {
            const key = attachmentKey(entry);
            const name = safeFileName(entry.filename);
            const busy = saving === key;
            return (
              <button
                key={key}
                type="button"
                role="menuitem"
                disabled={busy}
                title={`Save ${name}`}
                onClick={() => save(entry)}
                className="group flex w-full items-center gap-2 px-3 py-1.5 text-left text-[13px] text-ink hover:bg-hover disabled:opacity-60"
              >
                <Download size={14} aria-hidden className="shrink-0 opacity-0 group-hover:opacity-100" />
                <span className="min-w-0 flex-1 truncate" title={name}>
                  {name}
                </span>
                <span className="shrink-0 text-xs text-muted">{busy ? "Saving…" : attachmentDay(entry.dateMs)}</span>
              </button>
            );
          })}
          {error !== null && <p className="px-3 py-1.5 text-xs text-danger">{error}</p>}
        </div>
      )}
    </div>
  );
}
