// A thread's attachments: the list its menu offers, the file names they are
// offered under, and saving one (the shell's save dialog, else a download).
import { inDesktopShell, loadShellDialog } from "../core/shell";
import {
  downloadAttachment,
  saveAttachmentTo,
  type MessageAttachment,
  type ThreadMessage,
} from "./readerSidecar";

export interface ThreadAttachmentEntry extends MessageAttachment {
  messageId: string;
  dateMs: number;
}

// Controls, bidirectional marks and overrides: they can disguise a name's real extension.
const unsafeCharacters = /[\u0000-\u001f\u007f\u200e\u200f\u202a-\u202e\u2066-\u2069]/g;

export function safeFileName(name: string, fallback = "attachment"): string {
  const last = name.slice(Math.max(name.lastIndexOf("/"), name.lastIndexOf("\\")) + 1);
  // Leading dots go with any spaces between them, so ". . ." leaves nothing.
  const cleaned = last.replace(unsafeCharacters, "").replace(/\s+/g, " ").trim().replace(/^[. ]+/, "");
  return cleaned || fallback;
}

// Every listed attachment of the thread, newest message first.
export function threadAttachments(messages: readonly ThreadMessage[]): ThreadAttachmentEntry[] {
  const entries = messages.flatMap((m) =>
    (m.attachments ?? []).filter((a) => !a.inline).map((a) => ({ ...a, messageId: m.id, dateMs: m.dateMs })),
  );
  return entries.sort((a, b) => b.dateMs - a.dateMs);
}

export const attachmentKey = (entry: ThreadAttachmentEntry): string => `${entry.messageId}-${entry.attachmentId}`;

// The message's day in local time, as 2026-03-09.
export function attachmentDay(dateMs: number): string {
  const d = new Date(dateMs);
  const two = (n: number) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
}

export function base64ToBytes(base64: string): Uint8Array<ArrayBuffer> {
  const text = atob(base64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return bytes;
}

// Lets the browser save `blob` as a download named `name`.
export function downloadBlob(blob: Blob, name: string): void {
  const url = URL.createObjectURL(blob);
  try {
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    link.rel = "noopener";
    link.click();
  } finally {
    URL.revokeObjectURL(url);
  }
}

export async function saveAttachment(entry: ThreadAttachmentEntry): Promise<"saved" | "cancelled"> {
  const address = { messageId: entry.messageId, attachmentId: entry.attachmentId };
  if (inDesktopShell()) {
    const { save } = await loadShellDialog();
    const path = await save({ defaultPath: safeFileName(entry.filename) });
    if (path === null || path === undefined) return "cancelled";
    await saveAttachmentTo(address, path);
    return "saved";
  }
  const { base64 } = await downloadAttachment(address);
  const blob = new Blob([base64ToBytes(base64)], { type: entry.mimeType || "application/octet-stream" });
  // The same cleaned name as in the shell: browsers do not all drop direction overrides.
  downloadBlob(blob, safeFileName(entry.filename));
  return "saved";
}
