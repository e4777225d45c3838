// The message form: header with its window buttons, sender, recipients,
// subject, attachments, the rich-text body with its signature and the
// original of a reply, and the footer with Send. The host (the mailbox screen)
// places the pane, sends what `onSend` hands over and keeps drafts through
// the snapshot; this form keeps the message while it is written.
import {
  useCallback,
  useEffect,
  useRef,
  useState,
  type DragEvent,
  type KeyboardEvent,
  type MutableRefObject,
  type MouseEvent,
  type PointerEvent,
} from "react";
import type { Editor } from "@tiptap/core";
import { Maximize2, Minus, PanelRight, Paperclip, X } from "lucide-react";
import { IconButton } from "../core/IconButton";
import { bindingFromEvent, hasCommandModifier, matchesShortcut, platformKeys, shortcutHint } from "../core/keymap";
import type { AccountInfo } from "../core/sidecar";
import { AttachmentChips, SizeLimitBar, StorageConnectBar } from "./AttachmentViews";
import { ComposerEditor } from "./ComposerEditor";
import { initialComposerSignature, pendingSignature, signatureForAccount, type ComposerSignature } from "./composerSignature";
import { FormattingToolbar } from "./FormattingToolbar";
import { composeTitles } from "./composeTitles";
import { composerStart } from "./initialContent";
import { MarkdownFileQuestion } from "./MarkdownFileQuestion";
import { editorText, joinedText, type ComposeInitial, type ComposeMode, type ComposerSnapshot, type OutgoingMail } from "./outgoing";
import { outgoingHtml } from "./outgoingHtml";
import { chipDropTarget, dropHighlightClass, RecipientField } from "./RecipientField";
import { hasRecipients, recipientDragType, recipientsText } from "./recipients";
import { signatureBlock, signatureText, textWithoutSignature } from "./signature";
import { SignatureChip } from "./SignatureChip";
import { useAttachments } from "./useAttachments";
import { useRecipients } from "./useRecipients";

export type { OutgoingAttachment, ShareState } from "./attachments";
export type { ComposeInitial, ComposeMode, ComposerSnapshot, OutgoingMail } from "./outgoing";
export type ComposerWindowMode = ComposeMode;

export { composeTitles };

export interface ComposerProps {
  mode: ComposeMode;
  threadId?: string;
  messageId?: string;
  initial?: ComposeInitial;
  accounts?: readonly AccountInfo[];
  onSend: (mail: OutgoingMail) => void;
  onClose: () => void;
  // Close without a draft; not given for forwards and messages sent again.
  onDiscard?: () => void;
  // The composer keeps its snapshot function here, for the host to read.
  snapshotRef?: MutableRefObject<ComposerSnapshot | null>;
  addSignature?: boolean;
  minimized?: boolean;
  onMinimize?: () => void;
  onDock?: () => void;
  docked?: boolean;
  dockBeside?: "list" | "email";
  onHeaderDrag?: (event: PointerEvent<HTMLElement>) => void;
  // Why the message came back to the composer (a send or save that failed).
  notice?: string;
  // The first snapshot, once the editor holds what the composer started with.
  onOpened?: (first: OutgoingMail | null) => void;
}

const refocusMs = 150;

function fileDrag(event: DragEvent): boolean {
  const types = Array.from(event.dataTransfer?.types ?? []);
  return types.includes("Files") && !types.includes(recipientDragType);
}

export function Composer(props: ComposerProps) {
  const { mode, threadId, messageId, accounts = [], onClose, onDiscard, minimized = false } = props;
  const { onMinimize, onDock, docked = false, dockBeside = "list", onHeaderDrag, notice } = props;
  // Everything the composer starts with is taken once, at mount.
  const [initial] = useState<ComposeInitial>(() => props.initial ?? {});
  const [start] = useState(() => composerStart(initial.html, initial.body));
  const quotedHtml = initial.quotedHtml ?? "";
  const quotedText = initial.quotedText ?? "";
  const [accountId, setAccountId] = useState<number | undefined>(() => initial.accountId ?? accounts[0]?.id);
  const account = accounts.find((a) => a.id === accountId) ?? (accountId === undefined ? accounts[0] : undefined);
  const recipients = useRecipients(initial);
  const [subject, setSubject] = useState(initial.subject ?? "");
  const [editor, setEditor] = useState<Editor | null>(null);
  const [editorFocused, setEditorFocused] = useState(false);
  const [hasContent, setHasContent] = useState(false);
  const [originalShown, setOriginalShown] = useState(false);
  const [markdownFile, setMarkdownFile] = useState<File | null>(null);
  const [dropping, setDropping] = useState(false);
  // With a signature to add, it waits for the accounts.
  const [signature, setSignature] = useState<ComposerSignature | null>(() =>
    accounts.length > 0 || !props.addSignature
      ? initialComposerSignature(start.signature, props.addSignature ?? false, account?.signature)
      : null,
  );
  const rootRef = useRef<HTMLDivElement>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const editorRef = useRef<Editor | null>(null);
  editorRef.current = editor;

  // Accounts that arrive after the mount still give the first signature.
  useEffect(() => {
    if (signature !== null || accounts.length === 0) return;
    setSignature(initialComposerSignature(start.signature, props.addSignature ?? false, account?.signature));
  }, [accounts, signature, start, props.addSignature, account]);

  const appendHtml = useCallback((html: string) => {
    const e = editorRef.current;
    if (e && !e.isDestroyed) e.chain().insertContentAt(e.state.doc.content.size, html).run();
  }, []);
  const attachments = useAttachments({
    initial: initial.attachments,
    accountId,
    provider: account?.provider,
    onMarkdownFile: setMarkdownFile,
    appendHtml,
  });

  const pending = signature ? pendingSignature(signature) : "";
  const { fields, shown } = recipients;
  const sharing = attachments.list.some((a) => a.share);
  // Send waits for the editor (a chunk of its own): a click before it came did nothing.
  const canSend = editor !== null && hasRecipients(fields.to) && (hasContent || quotedHtml !== "") && !attachments.over && !sharing;

  const mail = (body: string, html: string): OutgoingMail => ({
    mode,
    threadId,
    messageId,
    accountId: accountId ?? 0,
    to: recipientsText(fields.to),
    cc: shown.cc ? recipientsText(fields.cc) : "",
    bcc: shown.bcc ? recipientsText(fields.bcc) : "",
    subject,
    body,
    html,
    attachments: attachments.list.length > 0 ? [...attachments.list] : undefined,
  });

  const send = () => {
    if (!canSend || !editor) return;
    const original = originalShown ? "" : quotedHtml;
    const body = joinedText([editorText(editor, true), pending ? signatureText(pending) : "", originalShown ? "" : quotedText]);
    props.onSend(mail(body, outgoingHtml(editor.getHTML()) + signatureBlock(pending) + original));
  };

  const snapshot = (): OutgoingMail | null => {
    const e = editorRef.current;
    const quoted = mode !== "new" && !originalShown;
    const html = (e && !e.isEmpty ? e.getHTML() : "") + signatureBlock(pending) + (quoted ? quotedHtml : "");
    const body = joinedText([e ? editorText(e, false) : "", pending ? signatureText(pending) : "", quoted ? quotedText : ""]);
    const record = mail(body, html);
    const written = e !== null && textWithoutSignature(e).trim() !== "";
    const addressed =
      mode === "new" && (record.to !== "" || record.cc !== "" || record.bcc !== "" || subject.trim() !== "");
    return attachments.list.some((a) => a.data !== undefined) || written || addressed ? record : null;
  };
  if (props.snapshotRef) props.snapshotRef.current = snapshot;

  // The host hears once what the composer started with.
  const opened = useRef(false);
  useEffect(() => {
    if (!editor || opened.current || signature === null) return;
    opened.current = true;
    props.onOpened?.(snapshot());
  });

  // Focus at open: the body of a reply, else the To field; once more shortly
  // after, when something else took it meanwhile.
  const focused = useRef(false);
  const refocus = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(refocus.current), []);
  useEffect(() => {
    const intoBody = mode === "reply" || mode === "replyAll";
    if (focused.current || (intoBody && !editor)) return;
    focused.current = true;
    const give = () => {
      if (intoBody) editorRef.current?.chain().focus("start").run();
      else recipients.inputs.to.current?.focus();
    };
    give();
    refocus.current = setTimeout(() => {
      if (!rootRef.current?.contains(document.activeElement)) give();
    }, refocusMs);
  }, [editor, mode, recipients.inputs]);

  // Discard, Cc and Bcc work wherever the focus is, while the pane is shown.
  const keys = useRef({ minimized, onDiscard, toggle: recipients.toggle });
  keys.current = { minimized, onDiscard, toggle: recipients.toggle };
  useEffect(() => {
    const onKey = (event: globalThis.KeyboardEvent) => {
      const k = keys.current;
      if (k.minimized) return;
      const binding = bindingFromEvent(event);
      if (binding === null) return;
      const target = event.target;
      const typing =
        target instanceof HTMLElement &&
        (target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement || target.isContentEditable);
      if (typing && !hasCommandModifier(binding)) return;
      let act: (() => void) | null = null;
      if (matchesShortcut(event, "discard")) act = k.onDiscard ?? null;
      else if (matchesShortcut(event, "cc")) act = () => k.toggle("cc");
      else if (matchesShortcut(event, "bcc")) act = () => k.toggle("bcc");
      if (!act) return;
      event.preventDefault();
      event.stopPropagation();
      act();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);

  const changeAccount = (id: number) => {
    setAccountId(id);
    const next = accounts.find((a) => a.id === id);
    setSignature((s) => (s ? signatureForAccount(s, next?.signature, editor) : s));
  };

  const showSignature = () => {
    if (!editor || !pending) return;
    editor.chain().insertContentAt(editor.state.doc.content.size, signatureBlock(pending)).focus("end").run();
    setSignature((s) => (s ? { ...s, shown: true } : s));
  };

  const showOriginal = () => {
    if (!editor) return;
    editor.chain().insertContentAt(editor.state.doc.content.size, signatureBlock(pending) + quotedHtml).run();
    if (pending) setSignature((s) => (s ? { ...s, shown: true } : s));
    setOriginalShown(true);
    requestAnimationFrame(() => {
      if (!editor.isDestroyed) editor.chain().focus("start").scrollIntoView().run();
    });
  };

  // A click anywhere in the body area writes in the editor.
  const focusEditor = (event: MouseEvent<HTMLDivElement>) => {
    if (!editor || event.target !== event.currentTarget) return;
    event.preventDefault();
    editor.commands.focus("end");
  };
  const onBodyKey = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== "Enter" || !(event.ctrlKey || event.metaKey)) return;
    event.preventDefault();
    send();
  };

  const onHeaderPointer = (event: PointerEvent<HTMLDivElement>) => {
    if (!onHeaderDrag || event.button !== 0) return;
    if (event.target instanceof Element && event.target.closest("button, select, input, a")) return;
    onHeaderDrag(event);
  };

  const dragHandlers = {
    onDragOverCapture: (event: DragEvent<HTMLDivElement>) => {
      if (!fileDrag(event)) return;
      event.preventDefault();
      event.dataTransfer.dropEffect = "copy";
      setDropping(true);
    },
    onDragLeaveCapture: (event: DragEvent<HTMLDivElement>) => {
      const next = event.relatedTarget;
      if (next instanceof Node && event.currentTarget.contains(next)) return;
      setDropping(false);
    },
    onDropCapture: (event: DragEvent<HTMLDivElement>) => {
      setDropping(false);
      const files = Array.from(event.dataTransfer?.files ?? []);
      if (files.length === 0) return;
      // Dropped pictures become attachments, never inline images of the editor.
      event.preventDefault();
      event.stopPropagation();
      attachments.addFiles(files);
    },
  };

  const title = composeTitles[mode];
  const ccHint = (id: "cc" | "bcc", label: string) => (shortcutHint(id) ? `Add ${label} (${shortcutHint(id)})` : `Add ${label}`);
  const showFieldButton = (kind: "cc" | "bcc", label: string) =>
    shown[kind] ? null : (
      <button
        type="button"
        tabIndex={-1}
        title={ccHint(kind, label)}
        className={`shrink-0 rounded-md px-1.5 py-0.5 text-xs text-muted hover:bg-hover hover:text-ink ${recipients.drag.target === kind ? dropHighlightClass : ""}`}
        onClick={() => recipients.toggle(kind)}
        {...chipDropTarget(recipients, kind)}
      >
        {label}
      </button>
    );
  const sendTitle = `Send (${platformKeys("⌘↵")})`;

  return (
    <div ref={rootRef} className="relative flex h-full min-h-0 flex-col bg-surface" aria-label={title} role="form" {...dragHandlers}>
      {dropping && (
        <div className="pointer-events-none absolute inset-2 z-40 flex items-center justify-center rounded-lg border-2 border-dashed border-accent bg-accent/5 text-sm font-medium text-accent">
          Drop to attach
        </div>
      )}
      <div
        className={`flex h-12 shrink-0 items-center gap-1 border-b border-line pr-2 pl-4 ${onHeaderDrag ? "cursor-grab select-none" : ""}`}
        onPointerDown={onHeaderPointer}
        data-composer-header=""
      >
        <h2 className="min-w-0 flex-1 truncate text-sm font-semibold text-ink">{title}</h2>
        {onDock && (
          <IconButton
            label={docked ? "Fill the window" : dockBeside === "email" ? "Show beside the email" : "Show beside the list"}
            icon={docked ? Maximize2 : PanelRight}
            onClick={onDock}
          />
        )}
        {onMinimize && <IconButton label="Minimize" icon={Minus} onClick={onMinimize} />}
        {onDiscard ? (
          <IconButton label="Close and keep in Drafts (Esc)" ariaLabel="Close and keep in Drafts" icon={X} onClick={onClose} />
        ) : (
          <button type="button" className="rounded-md px-2 py-1 text-sm text-muted hover:bg-hover hover:text-ink" onClick={onClose}>
            Cancel
          </button>
        )}
      </div>
      {notice && (
        <p role="alert" className="mx-4 mt-2 rounded-md border border-danger/40 bg-danger/5 px-3 py-1.5 text-[13px] text-danger">
          {notice}
        </p>
      )}
      <div className="flex flex-col gap-0.5 px-4 pt-1">
        {accounts.length > 1 && (
          <div className="flex min-h-9 items-center gap-3 border-b border-line text-sm">
            <span className="w-14 shrink-0 text-muted">From</span>
            {mode === "new" ? (
              <select
                aria-label="From"
                className="field h-7 min-w-0 flex-1 px-1"
                value={accountId ?? ""}
                onChange={(e) => changeAccount(Number(e.target.value))}
              >
                {accounts.map((a) => (
                  <option key={a.id} value={a.id}>
                    {a.name ? `${a.name} (${a.email})` : a.email}
                  </option>
                ))}
              </select>
            ) : (
              <span className="min-w-0 truncate text-ink" title="A reply goes out from the account the conversation arrived at">
                {account?.email ?? ""}
              </span>
            )}
          </div>
        )}
        <RecipientField
          kind="to"
          model={recipients}
          trailing={
            <span className="flex shrink-0 gap-0.5">
              {showFieldButton("cc", "Cc")}
              {showFieldButton("bcc", "Bcc")}
            </span>
          }
        />
        {shown.cc && <RecipientField kind="cc" model={recipients} />}
        {shown.bcc && <RecipientField kind="bcc" model={recipients} />}
        <input
          aria-label="Subject"
          placeholder="Subject"
          className="h-9 min-w-0 border-b border-line bg-transparent text-sm outline-none"
          value={subject}
          onChange={(e) => setSubject(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") e.preventDefault();
            if (e.key === "Tab" && !e.shiftKey && !e.ctrlKey && !e.metaKey && !e.altKey && !markdownFile && editor) {
              e.preventDefault();
              editor.commands.focus("start");
            }
          }}
        />
      </div>
      {(markdownFile || attachments.over || attachments.connectIds.length > 0) && (
        <div className="flex flex-col gap-1.5 px-4 pt-2">
          {markdownFile && (
            <MarkdownFileQuestion
              file={markdownFile}
              onInsertHtml={(html) => editor?.chain().focus().insertContent(html).run()}
              // Attached as it is, whatever its size; never offered as a link.
              onAttach={(a) => attachments.append(a, null)}
              onClose={() => setMarkdownFile(null)}
            />
          )}
          <SizeLimitBar model={attachments} />
          <StorageConnectBar model={attachments} />
        </div>
      )}
      <AttachmentChips model={attachments} />
      <div
        className="flex min-h-0 flex-1 cursor-text flex-col overflow-y-auto px-4 py-3 text-sm leading-relaxed"
        onMouseDown={focusEditor}
        onKeyDown={onBodyKey}
        data-composer-body=""
      >
        <ComposerEditor
          initialContent={start.content}
          accountId={accountId ?? null}
          provider={account?.provider ?? ""}
          subject={subject}
          onEditor={setEditor}
          onHasContent={setHasContent}
          onFocusChange={setEditorFocused}
        />
        {(pending || (!originalShown && quotedHtml)) && (
          <div className="mt-3 flex cursor-default items-center gap-2" onMouseDown={(e) => e.stopPropagation()}>
            {pending && (
              <SignatureChip html={pending} onShow={showSignature} onRemove={() => setSignature((s) => (s ? { ...s, removed: true } : s))} />
            )}
            {!originalShown && quotedHtml && (
              <button
                type="button"
                title="Show the original message (to edit it or add inline comments)"
                className="h-6 rounded-md border border-line px-2 text-xs leading-none text-muted hover:bg-hover hover:text-ink"
                onClick={showOriginal}
              >
                •••
              </button>
            )}
          </div>
        )}
      </div>
      <div className="grid h-12 shrink-0 grid-cols-[1fr_auto_1fr] items-center border-t border-line px-3">
        <span className="flex items-center">
          <IconButton
            label="Attach files (or drop them here)"
            ariaLabel="Attach files"
            icon={Paperclip}
            onClick={() => fileInput.current?.click()}
          />
          <input
            ref={fileInput}
            type="file"
            multiple
            hidden
            data-testid="composer-file-input"
            onChange={(e) => {
              const chosen = Array.from(e.target.files ?? []);
              e.target.value = "";
              attachments.addFiles(chosen);
            }}
          />
        </span>
        {editor ? <FormattingToolbar editor={editor} visible={editorFocused} /> : <span />}
        <span className="flex justify-end">
          <button
            type="button"
            title={sendTitle}
            disabled={!canSend}
            className="h-8 rounded-md bg-accent px-4 text-sm font-semibold text-accent-ink hover:opacity-90 disabled:cursor-default disabled:opacity-40"
            onClick={send}
          >
            Send
          </button>
        </span>
      </div>
    </div>
  );
}

export default Composer;
