// The reader: one thread, loaded stored-copy-first, with its header, toolbar,
// tags and attachments, and one view per message. The mailbox screen mounts
// it (lazily) for the selected thread and carries out the thread actions.
import { useCallback, useEffect, useMemo, useRef, useState, type MouseEvent } from "react";
import { Archive, ArrowLeft, Mail, Maximize2, Minimize2, Star, Trash2 } from "lucide-react";
import { asksForAnswer, type InvitationInfo } from "../calendar/invitation";
import { ContextMenu } from "../core/ContextMenu";
import { IconButton } from "../core/IconButton";
import { dragRegion } from "../core/dragRegion";
import { shortcutHint, useKeymapVersion } from "../core/keymap";
import { rowPrefsStore } from "../core/preferences";
import { useResolvedTheme } from "../core/theme";
import { AttachmentsMenu } from "./AttachmentsMenu";
import { threadAttachments } from "./attachments";
import { EmailContextMenu } from "./EmailContextMenu";
import { ImageViewer } from "./ImageViewer";
import { MessageView, type SenderMenuHandler } from "./MessageView";
import type { ThreadMessage } from "./readerSidecar";
import { senderMenuItems, type SenderMenuTarget } from "./senderMenu";
import { TagsRow, type ReaderTag } from "./TagsRow";
import { useThreadMessages } from "./threadLoading";
import { useFrameFocusReturn } from "./useFrameFocusReturn";

export interface ReaderProps {
  threadId: string;
  refreshKey?: string;
  onInvite?: (invite: InvitationInfo | null) => void;
  onBack?: () => void;
  fullView?: boolean;
  onToggleFullView?: () => void;
  tags?: ReaderTag[];
  allTags?: ReaderTag[];
  onAddTag?: (name: string) => void;
  onUntag?: (tagId: string) => void;
  onArchive?: () => void;
  onTrash?: () => void;
  onMarkUnread?: () => void;
  onStar?: () => void;
  starred?: boolean;
  blockRemoteImages?: boolean;
  onReply?: (messageId: string) => void;
  onReplyAll?: (messageId: string) => void;
  onForward?: (messageId: string) => void;
  onSendAgain?: (messageId: string) => void;
  selfEmails?: ReadonlySet<string>;
  onComposeTo?: (address: string) => void;
  onSearchFrom?: (text: string) => void;
  onBlockSender?: (name: string, email: string) => void;
  canTranslate?: boolean;
  translateTick?: number;
}

export const offlineSavedCopyText = "Quillpost couldn't reach the mail server. This is the saved copy, without attachments.";
export const offlinePartialText = "Quillpost couldn't reach the mail server, so part of this conversation hasn't loaded.";

const noAddresses: ReadonlySet<string> = new Set();

// The invitation of the newest message that asks the user to answer.
function threadInvitation(messages: readonly ThreadMessage[] | null): InvitationInfo | null {
  for (let i = (messages?.length ?? 0) - 1; i >= 0; i--) {
    const invite = messages![i]!.invite;
    if (asksForAnswer(invite)) return invite!;
  }
  return null;
}

export function Reader(props: ReaderProps) {
  const { threadId, refreshKey, onInvite, onBack, onToggleFullView, onStar, onMarkUnread, onArchive, onTrash } = props;
  const selfEmails = props.selfEmails ?? noAddresses;
  const { messages, expanded, error, offline, toggle } = useThreadMessages(threadId, refreshKey);
  const dark = useResolvedTheme() === "dark";
  const { conversation } = rowPrefsStore.use();
  useKeymapVersion();
  const container = useRef<HTMLElement>(null);
  const area = useRef<HTMLDivElement>(null);
  const lastMessage = useRef<HTMLDivElement>(null);
  useFrameFocusReturn(container);

  const [senderMenu, setSenderMenu] = useState<({ x: number; y: number } & SenderMenuTarget) | null>(null);
  const [translateRequest, setTranslateRequest] = useState<{ id: string; n: number } | null>(null);
  useEffect(() => {
    setSenderMenu(null);
    setTranslateRequest(null);
  }, [threadId]);

  // Invitation hand-off: told again when the invitation's uid or start changes.
  const invite = threadInvitation(messages);
  const inviteKey = invite ? `${invite.uid}\n${invite.start}` : "";
  const inviteRef = useRef(invite);
  inviteRef.current = invite;
  const onInviteRef = useRef(onInvite);
  onInviteRef.current = onInvite;
  useEffect(() => {
    onInviteRef.current?.(inviteRef.current);
  }, [inviteKey]);
  useEffect(() => () => onInviteRef.current?.(null), []);

  // Each new non-zero tick goes to the newest open message.
  const lastTick = useRef(props.translateTick ?? 0);
  useEffect(() => {
    const tick = props.translateTick ?? 0;
    if (tick === lastTick.current) return;
    lastTick.current = tick;
    if (tick === 0 || !messages) return;
    const target = [...messages].reverse().find((m) => expanded.has(m.id));
    if (target) setTranslateRequest({ id: target.id, n: tick });
    // Only a new tick asks; the messages and expansion of that moment decide where it goes.
  }, [props.translateTick]);

  const senderMenuHandler = useMemo<SenderMenuHandler | undefined>(() => {
    if (!props.onComposeTo && !props.onSearchFrom && !props.onBlockSender) return undefined;
    return (event: MouseEvent, name: string, email: string) => {
      if (!name && !email) return;
      event.preventDefault();
      event.stopPropagation();
      setSenderMenu({ x: event.clientX, y: event.clientY, name, email });
    };
  }, [props.onComposeTo, props.onSearchFrom, props.onBlockSender]);

  const onLastBodyReady = useCallback(() => {
    const scroller = area.current;
    const target = lastMessage.current;
    if (!scroller || !target) return;
    const top = target.getBoundingClientRect().top - scroller.getBoundingClientRect().top + scroller.scrollTop;
    scroller.scrollTo({ top });
  }, []);

  const attachments = useMemo(() => threadAttachments(messages ?? []), [messages]);

  if (messages === null && error === null) {
    return (
      <article ref={container} tabIndex={-1} aria-label="Reader" className="h-full p-6 text-sm text-muted outline-none">
        Loading…
      </article>
    );
  }
  if (messages === null) {
    return (
      <article ref={container} tabIndex={-1} aria-label="Reader" className="h-full p-6 text-sm text-danger outline-none">
        {error}
      </article>
    );
  }

  const subject = messages[0]?.subject || "(no subject)";
  const count = messages.length;
  const hasToolbar = !!(onToggleFullView || onStar || onMarkUnread || onArchive || onTrash);
  const newestWithInvite = [...messages].reverse().find((m) => expanded.has(m.id) && asksForAnswer(m.invite))?.id;
  const anyPending = messages.some((m) => m.pending);

  return (
    <article ref={container} tabIndex={-1} aria-label="Reader" className="flex h-full min-h-0 flex-col text-ink outline-none">
      <ImageViewer />
      <EmailContextMenu />
      <header className="flex items-start gap-2 px-6 pt-4 pb-1" {...dragRegion}>
        {onBack && <IconButton size="md" label="Back to the list (Esc)" icon={ArrowLeft} onClick={onBack} />}
        <h1 className="min-w-0 flex-1 pt-1 text-lg font-semibold select-text">{subject}</h1>
        {hasToolbar && (
          <div className="flex shrink-0 items-center">
            {onToggleFullView && (
              <IconButton size="md"
                label={props.fullView ? "Show the list (Esc)" : "Full view"}
                icon={props.fullView ? Minimize2 : Maximize2}
                onClick={onToggleFullView}
              />
            )}
            {onStar && (
              <IconButton size="md" label={props.starred ? "Unstar (s)" : "Star (s)"} icon={Star} filled={!!props.starred} onClick={onStar} />
            )}
            {onMarkUnread && <IconButton size="md" label="Mark as unread" icon={Mail} onClick={onMarkUnread} />}
            {onArchive && <IconButton size="md" label={`Archive (${shortcutHint("archive")})`} icon={Archive} onClick={onArchive} />}
            {onTrash && <IconButton size="md" label={`Delete (${shortcutHint("trash")})`} icon={Trash2} onClick={onTrash} />}
          </div>
        )}
      </header>
      <p className="px-6 pb-2 text-xs text-muted">
        {count} {count === 1 ? "message" : "messages"}
      </p>
      {((props.tags?.length ?? 0) > 0 || props.onAddTag) && (
        <TagsRow tags={props.tags ?? []} allTags={props.allTags} onAddTag={props.onAddTag} onUntag={props.onUntag} />
      )}
      {attachments.length > 0 && <AttachmentsMenu key={threadId} entries={attachments} />}
      {offline && (
        <p role="status" className="mx-6 mb-2 rounded-md bg-elevated px-3 py-1.5 text-xs text-warn">
          {anyPending ? offlinePartialText : offlineSavedCopyText}
        </p>
      )}
      <div ref={area} className={`min-h-0 flex-1 overflow-y-auto ${conversation ? "bg-canvas py-2" : ""}`}>
        {messages.map((message, index) => {
          const last = index === count - 1;
          const mine = !!message.sent || selfEmails.has(message.fromEmail.toLowerCase());
          return (
            <div key={message.id} ref={last ? lastMessage : undefined}>
              <MessageView
                message={message}
                threadId={threadId}
                expanded={expanded.has(message.id)}
                onToggle={() => toggle(message.id)}
                onBodyReady={last && count > 1 ? onLastBodyReady : undefined}
                dark={dark}
                blockImages={!!props.blockRemoteImages}
                onReply={props.onReply}
                onReplyAll={props.onReplyAll}
                onForward={props.onForward}
                onSendAgain={props.onSendAgain}
                mine={mine}
                selfEmails={selfEmails}
                conversation={conversation}
                onSenderMenu={senderMenuHandler}
                canTranslate={!!props.canTranslate}
                translateTick={translateRequest?.id === message.id ? translateRequest.n : undefined}
                onInviteAnswered={onArchive}
                inviteKeys={message.id === newestWithInvite}
              />
            </div>
          );
        })}
      </div>
      {senderMenu && (
        <ContextMenu
          x={senderMenu.x}
          y={senderMenu.y}
          items={senderMenuItems(senderMenu, props)}
          onClose={() => setSenderMenu(null)}
        />
      )}
    </article>
  );
}

export default Reader;
