// The reader's requests to the sidecar.
import type { InvitationInfo } from "../calendar/invitation";
import { sidecar } from "../core/sidecar";

export interface RelayCheckResult {
  up: boolean;
}

// Whether the image relay at `url` answers; the sidecar probes it, never the page.
export function checkRelay(url: string): Promise<RelayCheckResult> {
  return sidecar.call<RelayCheckResult>("relay.check", { url });
}

export interface MessageAttachment {
  attachmentId: string;
  // As the sender named it: never a path to write to as it is.
  filename: string;
  mimeType: string;
  // A part of the body (a cid: picture), not listed as an attachment.
  inline: boolean;
}

// One message of a thread as the reader shows it.
export interface ThreadMessage {
  id: string;
  subject: string;
  fromName: string;
  fromEmail: string;
  to: string;
  cc: string;
  dateMs: number;
  text: string;
  html: string;
  pending?: boolean;
  imagesPending?: boolean;
  sent?: boolean;
  invite?: InvitationInfo;
  attachments?: MessageAttachment[];
}

// The stored copy of a thread, possibly empty.
export function fetchCachedThread(threadId: string): Promise<ThreadMessage[]> {
  return sidecar.call<ThreadMessage[]>("thread.cached", { threadId });
}

// The live copy of a thread, from the mail server.
export function fetchThread(threadId: string): Promise<ThreadMessage[]> {
  return sidecar.call<ThreadMessage[]>("thread.get", { threadId });
}

// Message id → its full HTML with the embedded pictures in it.
export function fetchThreadImages(threadId: string): Promise<Record<string, string>> {
  return sidecar.call<Record<string, string>>("thread.images", { threadId });
}

export interface AttachmentAddress {
  messageId: string;
  attachmentId: string;
}

// Writes the attachment to `path`, the file the user chose in the save dialog.
export function saveAttachmentTo(address: AttachmentAddress, path: string): Promise<unknown> {
  return sidecar.call("attachment.save", { ...address, path });
}

export function downloadAttachment(address: AttachmentAddress): Promise<{ base64: string }> {
  return sidecar.call<{ base64: string }>("attachment.download", { ...address });
}

export function saveImageTo(src: string, path: string): Promise<unknown> {
  return sidecar.call("image.save", { src, path });
}

// Opens the picture outside the application under the file name `name`.
export function openImageOutside(src: string, name: string): Promise<unknown> {
  return sidecar.call("image.open", { src, name });
}

// An address of the same picture that the page may draw and read back.
export function imageDataUrl(src: string): Promise<{ url: string }> {
  return sidecar.call<{ url: string }>("image.data", { src });
}

// A translation as the AI provider gives it; languages by their English names.
export interface TranslateResult {
  from: string;
  // The text already is in the target language.
  same: boolean;
  text: string;
  // Only the first part of a long text was translated.
  cut: boolean;
}

// `messageId` is left out for a selected passage.
export function requestTranslation(text: string, to: string, messageId?: string): Promise<TranslateResult> {
  return sidecar.call<TranslateResult>("ai.translate", messageId === undefined ? { text, to } : { text, to, messageId });
}
