// Attachments as values: the record that goes out, the size a mail service
// takes, sizes as people read them, reading a file as Base64, and which files
// to turn into links when the message is too large.

// A file turned into a shared link instead of an attachment, while that is
// under way or waiting.
export interface ShareState {
  state: "needed" | "uploading" | "failed";
  progress?: number;
  // The storage's name, once known.
  cloud?: string;
  error?: string;
}

export interface OutgoingAttachment {
  // "local:" and a random UUID for a file added in the composer, else the id
  // it came with.
  attachmentId: string;
  filename: string;
  mimeType: string;
  size: number;
  // The bytes in Base64; absent for attachments that came with the message
  // and for files waiting to be shared.
  data?: string;
  share?: ShareState;
}

export interface AttachmentLimit {
  bytes: number;
  name: string;
}

const mib = 1024 * 1024;

export const shareChunkBytes = 10 * mib;

export function attachmentLimit(provider: string | undefined): AttachmentLimit {
  switch (provider) {
    case "gmail":
      return { bytes: 25 * mib, name: "Gmail" };
    case "icloud":
      return { bytes: 20 * mib, name: "iCloud" };
    case "outlook":
      return { bytes: 20 * mib, name: "Outlook" };
    default:
      return { bytes: 20 * mib, name: "Your mail server" };
  }
}

export function formatFileSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < mib) return `${Math.round(bytes / 1024)} KB`;
  return `${(bytes / mib).toFixed(1)} MB`;
}

// The attachments that go out attached (not waiting for a link), added up.
export function attachedTotal(list: readonly OutgoingAttachment[]): number {
  return list.reduce((sum, a) => (a.share ? sum : sum + a.size), 0);
}

// The file's bytes in Base64, without the data: prefix.
export function readFileBase64(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const url = String(reader.result ?? "");
      resolve(url.slice(url.indexOf(",") + 1));
    };
    reader.onerror = () => reject(reader.error ?? new Error("Couldn't read the file"));
    reader.readAsDataURL(file);
  });
}

// "Share large files as links": of the files that can be shared, largest
// first (equal sizes in list order), as many as bring the total within the limit.
export function filesToShare(list: readonly OutgoingAttachment[], shareable: (id: string) => boolean, limit: number): string[] {
  const candidates = list
    .map((a, index) => ({ a, index }))
    .filter(({ a }) => !a.share && a.data !== undefined && shareable(a.attachmentId))
    .sort((x, y) => y.a.size - x.a.size || x.index - y.index);
  let total = attachedTotal(list);
  const chosen: string[] = [];
  for (const { a } of candidates) {
    if (total <= limit) break;
    total -= a.size;
    chosen.push(a.attachmentId);
  }
  return chosen;
}

const escapeHtml = (text: string) =>
  text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");

// The line that stands in the message for a shared file.
export function sharedLinkHtml(url: string, filename: string, size: number, cloud: string): string {
  return `<p><a href="${escapeHtml(url)}">${escapeHtml(filename)}</a> (${formatFileSize(size)}, ${escapeHtml(cloud)})</p>`;
}
