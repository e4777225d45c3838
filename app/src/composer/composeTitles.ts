// The composer's title by kind of message; small, so the mailbox screen can
// name a minimised composer without loading the composer.
import type { ComposeMode } from "./outgoing";

export const composeTitles: Readonly<Record<ComposeMode, string>> = {
  new: "New message",
  reply: "Reply",
  replyAll: "Reply all",
  forward: "Forward",
  again: "Send again",
};
