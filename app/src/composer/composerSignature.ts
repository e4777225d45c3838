// The composer's signature state: which signature the message carries, and
// whether it is still a chip under the editor, opened into the editor, or
// dropped for this message.
import type { Editor } from "@tiptap/core";
import { replaceSignature } from "./signature";

export interface ComposerSignature {
  html: string;
  // Added for the sending account (or found in the reopened draft), so an
  // account switch replaces it.
  managed: boolean;
  // Put into the editor, where it is ordinary content from then on.
  shown: boolean;
  // Dropped for this message.
  removed: boolean;
}

export function initialComposerSignature(
  draftSignature: string,
  addSignature: boolean,
  accountSignature: string | undefined,
): ComposerSignature {
  const html = draftSignature || (addSignature ? (accountSignature ?? "") : "");
  return { html, managed: addSignature || draftSignature !== "", shown: false, removed: false };
}

export function pendingSignature(s: ComposerSignature): string {
  return s.shown || s.removed ? "" : s.html;
}

// After the user picks another sending account.
export function signatureForAccount(
  s: ComposerSignature,
  accountSignature: string | undefined,
  editor: Editor | null,
): ComposerSignature {
  if (!s.managed || s.removed) return s;
  const html = accountSignature ?? "";
  if (s.shown && editor) replaceSignature(editor, html);
  return { ...s, html, shown: html === "" ? false : s.shown };
}
