// The screen's one composer window as values: what opens a composer, its
// size and place, when a close keeps a draft and what that draft is, and the
// call a finished message becomes.
import type { ComposeInitial, ComposeMode, OutgoingAttachment, OutgoingMail } from "../../composer/Composer";
import type { ComposeAttachment, OutgoingParams, SendMethod } from "../api";
import type { ComposerSize } from "./layout";

export type ComposerMode = ComposeMode;

export interface ReplyHeaders {
  inReplyTo?: string;
  references?: string;
}

// The stored draft a composer edits.
export interface DraftRef extends ReplyHeaders {
  messageId: string;
  accountId: number;
  threadId?: string;
}

export interface ComposeRequest {
  mode: ComposerMode;
  threadId?: string;
  messageId?: string;
  initial?: ComposeInitial;
  replyHeaders?: ReplyHeaders;
  draft?: DraftRef;
  // Reopened by Undo (or brought back): it already holds its signature.
  noSignature?: boolean;
  // Why the message came back to the composer.
  notice?: string;
}

export interface ComposerWindow extends ComposeRequest {
  // Raised at each opening; the composer remounts for each.
  openId: number;
  size: ComposerSize;
  restoreSize: "full" | "half";
  // The subject on the minimised bar.
  minTitle?: string;
  // While a thread is open: the composer covers the reader.
  over: boolean;
}

export interface SendCountdown {
  label: "reply" | "forward" | "message";
  seconds: number;
}

export const sendDelaySeconds = 12;

// An open composer stays as it is for a request of the same message.
export function keepsOpen(open: ComposerWindow | null, request: ComposeRequest): boolean {
  if (!open) return false;
  if (open.draft && request.draft) return open.draft.messageId === request.draft.messageId;
  if (open.draft || request.draft || open.mode === "new") return false;
  return open.mode === request.mode && open.threadId === request.threadId && open.messageId === request.messageId;
}

export function openedComposer(previous: ComposerWindow | null, request: ComposeRequest): ComposerWindow {
  return { ...request, openId: (previous?.openId ?? 0) + 1, size: "full", restoreSize: "full", over: false };
}

export function minimisedComposer(w: ComposerWindow, title?: string): ComposerWindow {
  return { ...w, size: "min", restoreSize: w.size === "half" ? "half" : "full", minTitle: title || undefined };
}

export function restoredComposer(w: ComposerWindow, narrow: boolean): ComposerWindow {
  return { ...w, size: w.restoreSize === "half" && !narrow ? "half" : "full" };
}

// The dock button: beside or over the email while a thread is open, else
// half or full size.
export function dockedComposer(w: ComposerWindow, threadOpen: boolean): ComposerWindow {
  if (threadOpen) return { ...w, over: !w.over };
  return { ...w, size: w.size === "half" ? "full" : "half" };
}

export function isDocked(w: ComposerWindow, threadOpen: boolean): boolean {
  return threadOpen ? !w.over : w.size === "half";
}

// Where a header drag lets the composer go.
export type DragZone = "min" | "beside" | "fill";

export function placedComposer(w: ComposerWindow, zone: DragZone, threadOpen: boolean, title?: string): ComposerWindow {
  if (zone === "min") return minimisedComposer(w, title);
  if (threadOpen) return { ...w, over: zone === "fill" };
  return { ...w, size: zone === "fill" ? "full" : "half" };
}

// A view change makes room for the new list: a full-size composer becomes
// half size (minimised in a narrow window); one over the email stops covering it.
export function composerAfterViewChange(w: ComposerWindow, narrow: boolean): ComposerWindow {
  if (w.size === "full") return { ...w, size: narrow ? "min" : "half", restoreSize: "full", over: false };
  return w.over ? { ...w, over: false } : w;
}

// A new message waiting beside the list goes to the bar when a thread opens.
export function composerAfterThreadOpened(w: ComposerWindow, title?: string): ComposerWindow {
  return w.mode === "new" && w.size === "half" ? minimisedComposer(w, title) : w;
}

export function addsSignature(w: ComposeRequest): boolean {
  return !w.draft && w.mode !== "again" && !w.noSignature;
}

export function countdownLabel(mode: ComposerMode): SendCountdown["label"] {
  if (mode === "reply" || mode === "replyAll") return "reply";
  return mode === "forward" ? "forward" : "message";
}

const folded = (text: string | undefined) => (text ?? "").replace(/\s+/g, " ").trim();

// A stored draft closes unchanged when its fields, its editor HTML (as first
// shown) and its attachments are as they were opened.
export function draftUnchanged(first: OutgoingMail | null, now: OutgoingMail): boolean {
  if (!first) return false;
  const fields = ["to", "cc", "bcc", "subject", "body"] as const;
  if (fields.some((key) => folded(first[key]) !== folded(now[key]))) return false;
  if (first.html !== now.html) return false;
  const ids = (m: OutgoingMail) => (m.attachments ?? []).map((a) => a.attachmentId).join("\n");
  return ids(first) === ids(now);
}

function sent(list: readonly OutgoingAttachment[] | undefined): ComposeAttachment[] | undefined {
  if (!list || list.length === 0) return undefined;
  return list.map(({ attachmentId, filename, mimeType, size, data }) => ({ attachmentId, filename, mimeType, size, data }));
}

export interface DraftSave {
  params: OutgoingParams;
  // Files waiting for a shared link, left out of the draft.
  leftOut: string[];
}

// The draft that closing the composer keeps.
export function draftSaveOf(w: ComposerWindow, snapshot: OutgoingMail): DraftSave {
  const all = snapshot.attachments ?? [];
  const kept = all.filter((a) => !a.share);
  return {
    params: {
      accountId: snapshot.accountId || w.draft?.accountId,
      to: snapshot.to,
      cc: snapshot.cc,
      bcc: snapshot.bcc,
      subject: snapshot.subject,
      body: snapshot.body,
      html: snapshot.html,
      attachments: sent(kept),
      draftOf: w.draft?.messageId,
      threadId: w.draft?.threadId ?? (w.mode !== "new" ? w.threadId : undefined),
      inReplyTo: w.draft?.inReplyTo ?? w.replyHeaders?.inReplyTo,
      references: w.draft?.references ?? w.replyHeaders?.references,
    },
    leftOut: all.filter((a) => a.share).map((a) => a.filename),
  };
}

export interface SendCall {
  method: SendMethod;
  params: OutgoingParams;
}

// The call a finished message becomes, by the composer's kind.
export function sendCallOf(w: ComposeRequest, mail: OutgoingMail): SendCall {
  const { to, cc, bcc, subject, body, html } = mail;
  const attachments = sent(mail.attachments);
  if (w.mode === "forward" || w.mode === "again") {
    return { method: "mail.forward", params: { messageId: w.messageId, to, cc, bcc, subject, body, html, attachments } };
  }
  if (w.mode === "reply" || w.mode === "replyAll") {
    return {
      method: "thread.reply",
      params: { threadId: w.threadId, messageId: w.messageId, to, cc, bcc, subject, body, html, attachments },
    };
  }
  return {
    method: "mail.send",
    params: {
      accountId: mail.accountId,
      to,
      cc,
      bcc,
      subject,
      body,
      html,
      attachments,
      draftOf: w.draft?.messageId,
      threadId: w.draft?.threadId,
      inReplyTo: w.draft?.inReplyTo,
      references: w.draft?.references,
    },
  };
}

// The composer a message comes back in (Undo, a failure, a screen that went):
// the same kind, with what was written, its signature already in it.
export function comebackOf(w: ComposeRequest, mail: OutgoingMail, notice?: string): ComposeRequest {
  const { accountId, to, cc, bcc, subject, body, html, attachments } = mail;
  return {
    noSignature: true,
    mode: w.mode,
    threadId: w.threadId,
    messageId: w.messageId,
    draft: w.draft,
    replyHeaders: w.replyHeaders,
    initial: { accountId, to, cc, bcc, subject, body, html, attachments },
    notice,
  };
}
