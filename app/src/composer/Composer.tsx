// The composer pane's window: a header with its window buttons and the
// message form. The recipients, attachments and sending live with the
// composer's form work; this frame keeps what is typed while the window is
// minimised or moved, and hosts the rich-text body with its signature.
import { useCallback, useEffect, useState, type MouseEvent } from "react";
import type { Editor } from "@tiptap/core";
import { Columns2, Maximize2, Minus, X } from "lucide-react";
import { IconButton } from "../core/IconButton";
import type { AccountInfo } from "../core/sidecar";
import { composerAccounts } from "./composerSidecar";
import { ComposerEditor } from "./ComposerEditor";
import { initialComposerSignature, pendingSignature, type ComposerSignature } from "./composerSignature";
import { FormattingToolbar } from "./FormattingToolbar";
import { composerStart } from "./initialContent";
import { signatureBlock } from "./signature";
import { SignatureChip } from "./SignatureChip";

export type ComposerWindowMode = "new" | "reply" | "replyAll" | "forward" | "again";

export const composeTitles: Readonly<Record<ComposerWindowMode, string>> = {
  new: "New message",
  reply: "Reply",
  replyAll: "Reply all",
  forward: "Forward",
  again: "Send again",
};

export interface ComposerProps {
  mode: ComposerWindowMode;
  // Beside the list or the email (rather than filling the area).
  docked: boolean;
  // The dock button is offered (wide windows).
  canDock: boolean;
  onClose: () => void;
  onMinimise: () => void;
  onDock: () => void;
}

// The accounts as the sidecar lists them; null until they arrive.
function useAccounts(): AccountInfo[] | null {
  const [accounts, setAccounts] = useState<AccountInfo[] | null>(null);
  useEffect(() => {
    let live = true;
    composerAccounts().then(
      (list) => live && setAccounts(list),
      () => live && setAccounts([]),
    );
    return () => {
      live = false;
    };
  }, []);
  return accounts;
}

export function Composer({ mode, docked, canDock, onClose, onMinimise, onDock }: ComposerProps) {
  const [to, setTo] = useState("");
  const [subject, setSubject] = useState("");
  const [editor, setEditor] = useState<Editor | null>(null);
  const [editorFocused, setEditorFocused] = useState(false);
  const accounts = useAccounts();
  const account = accounts?.[0] ?? null;
  // Taken once, at mount.
  const [start] = useState(() => composerStart());
  const [signature, setSignature] = useState<ComposerSignature | null>(null);

  useEffect(() => {
    if (accounts === null) return;
    setSignature((s) => s ?? initialComposerSignature(start.signature, mode !== "again", accounts[0]?.signature));
  }, [accounts, mode, start]);

  const pending = signature ? pendingSignature(signature) : "";
  const showSignature = useCallback(() => {
    if (!editor || !pending) return;
    editor.chain().insertContentAt(editor.state.doc.content.size, signatureBlock(pending)).focus("end").run();
    setSignature((s) => (s ? { ...s, shown: true } : s));
  }, [editor, pending]);

  // A click anywhere in the body area writes in the editor.
  const focusEditor = (event: MouseEvent<HTMLDivElement>) => {
    if (!editor || event.target !== event.currentTarget) return;
    event.preventDefault();
    editor.commands.focus("end");
  };

  return (
    <div className="flex h-full min-h-0 flex-col bg-surface" aria-label={composeTitles[mode]} role="form">
      <div className="flex h-12 shrink-0 items-center gap-1 border-b border-line pr-2 pl-4">
        <h2 className="min-w-0 flex-1 truncate text-sm font-semibold text-ink">{subject.trim() || composeTitles[mode]}</h2>
        <IconButton label="Minimize" icon={Minus} size="sm" onClick={onMinimise} />
        {canDock && (
          <IconButton label={docked ? "Fill the window" : "Dock beside"} icon={docked ? Maximize2 : Columns2} size="sm" onClick={onDock} />
        )}
        <IconButton label="Close" icon={X} size="sm" onClick={onClose} />
      </div>
      <div className="flex flex-col gap-2 px-4 pt-3">
        <label className="flex items-center gap-3 text-sm">
          <span className="w-14 shrink-0 text-muted">To</span>
          <input className="field h-8 min-w-0 flex-1 px-2" value={to} onChange={(e) => setTo(e.target.value)} autoFocus />
        </label>
        <label className="flex items-center gap-3 text-sm">
          <span className="w-14 shrink-0 text-muted">Subject</span>
          <input className="field h-8 min-w-0 flex-1 px-2" value={subject} onChange={(e) => setSubject(e.target.value)} />
        </label>
      </div>
      <div className="flex min-h-0 flex-1 cursor-text flex-col overflow-y-auto px-4 py-3 text-sm leading-relaxed" onMouseDown={focusEditor}>
        <ComposerEditor
          initialContent={start.content}
          accountId={account?.id ?? null}
          provider={account?.provider ?? ""}
          subject={subject}
          onEditor={setEditor}
          onFocusChange={setEditorFocused}
        />
        {pending && (
          <div className="mt-3 flex cursor-default" onMouseDown={(e) => e.stopPropagation()}>
            <SignatureChip
              html={pending}
              onShow={showSignature}
              onRemove={() => setSignature((s) => (s ? { ...s, removed: true } : s))}
            />
          </div>
        )}
      </div>
      <div className="grid h-12 shrink-0 grid-cols-[1fr_auto_1fr] items-center border-t border-line px-3">
        <span />
        {editor ? <FormattingToolbar editor={editor} visible={editorFocused} /> : <span />}
        <span />
      </div>
    </div>
  );
}

export default Composer;
