// What the composer hands over: the `OutgoingMail` record, what it starts
// with, and the plain text of the editor as the message carries it.
import type { Editor } from "@tiptap/core";
import { pickBaseUrl } from "../calendar/pickTime";
import type { OutgoingAttachment } from "./attachments";
import { pickLinkText } from "./pickLinks";

export type ComposeMode = "new" | "reply" | "replyAll" | "forward" | "again";

export interface ComposeInitial {
  accountId?: number;
  to?: string;
  cc?: string;
  bcc?: string;
  subject?: string;
  // Plain text, used when `html` leaves nothing.
  body?: string;
  html?: string;
  // The original of a reply or forward, as the host prepared it.
  quotedHtml?: string;
  quotedText?: string;
  attachments?: OutgoingAttachment[];
}

export interface OutgoingMail {
  mode: ComposeMode;
  threadId?: string;
  messageId?: string;
  accountId: number;
  to: string;
  cc: string;
  bcc: string;
  subject: string;
  body: string;
  html: string;
  attachments?: OutgoingAttachment[];
  // Set by the host.
  draftOf?: string;
  inReplyTo?: string;
  references?: string;
}

// The host reads the composer's current content through this.
export type ComposerSnapshot = () => OutgoingMail | null;

// Blocks of the message joined with a blank line; empty ones left out.
export function joinedText(parts: readonly string[]): string {
  return parts.filter((part) => part !== "").join("\n\n");
}

// The editor's text as the editor library writes it, with time buttons as
// their text and, `forSending`, a renamed pick-a-time link followed by its address.
export function editorText(editor: Editor, forSending: boolean, pickBase: string = pickBaseUrl): string {
  return editor.getText({
    blockSeparator: "\n\n",
    textSerializers: forSending ? { text: ({ node }) => pickLinkText(node, pickBase) } : {},
  });
}
