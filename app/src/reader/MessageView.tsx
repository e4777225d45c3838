// One message of the thread view: the header row that opens and closes it,
// sender, recipients and details, actions, the blocked-trackers badge and the
// date; when open, its invitation and its body.
import { useEffect, useRef, useState, type MouseEvent, type ReactNode } from "react";
import {
  Check,
  ChevronDown,
  Copy,
  Forward,
  Languages,
  Loader2,
  Repeat2,
  Reply,
  ReplyAll,
  ShieldCheck,
  type LucideIcon,
} from "lucide-react";
import { calendarEnabled } from "../calendar/invitation";
import { InvitationCard } from "../calendar/InvitationCard";
import { formatFullDateTime, formatListDate } from "../core/dates";
import { IconButton } from "../core/IconButton";
import { autoTranslateStore } from "../core/preferences";
import type { AddressEntry } from "./addresses";
import { MessageBody } from "./MessageBody";
import {
  avatarHue,
  initials,
  messageSnippet,
  recipientsOf,
  recipientsTooltip,
  sentStatus,
  shownName,
} from "./messageHeader";
import type { ThreadMessage } from "./readerSidecar";
import { blockedTrackersText, type BlockedTracker } from "./trackers";

export type SenderMenuHandler = (event: MouseEvent, name: string, email: string) => void;

export interface MessageViewProps {
  message: ThreadMessage;
  threadId: string;
  expanded: boolean;
  onToggle: () => void;
  onBodyReady?: () => void;
  dark: boolean;
  blockImages: boolean;
  onReply?: (messageId: string) => void;
  onReplyAll?: (messageId: string) => void;
  onForward?: (messageId: string) => void;
  onSendAgain?: (messageId: string) => void;
  mine: boolean;
  selfEmails: ReadonlySet<string>;
  conversation: boolean;
  onSenderMenu?: SenderMenuHandler;
  canTranslate: boolean;
  translateTick?: number;
  onInviteAnswered?: () => void;
  inviteKeys: boolean;
}

export const copiedShowMs = 1500;

function CopyAddressButton({ address }: { address: string }) {
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), copiedShowMs);
    return () => clearTimeout(timer);
  }, [copied]);
  return (
    <button
      type="button"
      aria-label={`Copy ${address}`}
      title={copied ? "Copied" : "Copy address"}
      className="ml-0.5 inline-flex h-4 w-4 items-center justify-center align-middle text-muted opacity-0 group-hover/address:opacity-100 focus-visible:opacity-100 hover:text-ink"
      onClick={() => {
        navigator.clipboard
          ?.writeText(address)
          .then(() => setCopied(true))
          .catch(() => {});
      }}
    >
      {copied ? <Check size={12} aria-hidden /> : <Copy size={12} aria-hidden />}
    </button>
  );
}

function AddressList({ entries, onSenderMenu }: { entries: AddressEntry[]; onSenderMenu?: SenderMenuHandler }) {
  const parts: ReactNode[] = [];
  entries.forEach((entry, i) => {
    if (i > 0) parts.push(", ");
    parts.push(
      <span
        key={`${entry.email}-${i}`}
        className="group/address"
        onContextMenu={onSenderMenu ? (event) => onSenderMenu(event, entry.name, entry.email) : undefined}
      >
        {entry.name || entry.email}
        {entry.name && <span className="text-muted"> &lt;{entry.email}&gt;</span>}
        <CopyAddressButton address={entry.email} />
      </span>,
    );
  });
  return <>{parts}</>;
}

function Avatar({ message, mine }: { message: ThreadMessage; mine: boolean }) {
  const style = mine
    ? { background: "var(--accent)", color: "var(--canvas)" }
    : { background: `hsl(${avatarHue(message.fromEmail)} 45% 45%)`, color: "#ffffff" };
  return (
    <span
      aria-hidden
      style={style}
      className="flex h-8 w-8 shrink-0 items-center justify-center rounded-full text-xs font-semibold"
    >
      {initials(message.fromName, message.fromEmail)}
    </span>
  );
}

function TrackersBadge({ blocked }: { blocked: BlockedTracker[] }) {
  const count = blocked.length;
  const summary = `Blocked ${count === 1 ? "a tracker" : `${count} trackers`}`;
  return (
    <span title={`${summary}: ${blockedTrackersText(blocked)}`} className="flex shrink-0 items-center gap-0.5 text-xs text-muted">
      <ShieldCheck size={14} aria-hidden />
      <span aria-hidden>{count}</span>
      <span className="sr-only">{summary}</span>
    </span>
  );
}

const sameAddress = (a: string, b: string) => a.replace(/\s+/g, "").toLowerCase() === b.replace(/\s+/g, "").toLowerCase();

export function MessageView(props: MessageViewProps) {
  const { message, expanded, conversation, mine, selfEmails, onSenderMenu } = props;
  const [trackers, setTrackers] = useState<BlockedTracker[]>([]);
  const [translateCount, setTranslateCount] = useState(0);
  const [details, setDetails] = useState(false);
  const autoTranslateOn = autoTranslateStore.use();

  const lastTick = useRef(props.translateTick ?? 0);
  useEffect(() => {
    const tick = props.translateTick ?? 0;
    if (tick !== 0 && tick !== lastTick.current) setTranslateCount((n) => n + 1);
    lastTick.current = tick;
  }, [props.translateTick]);

  const recipients = recipientsOf(message);
  const all = [...recipients.to, ...recipients.cc];
  const status = sentStatus(message);
  const senderName = message.fromName || message.fromEmail;
  const showAddressToo = message.fromName.includes("@") && !sameAddress(message.fromName, message.fromEmail);
  const pending = !!message.pending;

  const actions: { label: string; icon: LucideIcon; run: () => void }[] = [];
  if (props.onReply) actions.push({ label: "Reply", icon: Reply, run: () => props.onReply!(message.id) });
  if (props.onReplyAll) actions.push({ label: "Reply all", icon: ReplyAll, run: () => props.onReplyAll!(message.id) });
  if (props.onForward) actions.push({ label: "Forward", icon: Forward, run: () => props.onForward!(message.id) });
  if (props.onSendAgain && mine && !pending)
    actions.push({ label: "Send again", icon: Repeat2, run: () => props.onSendAgain!(message.id) });
  if (props.canTranslate && !pending)
    actions.push({
      label: "Translate (the selected text, or the whole email)",
      icon: Languages,
      run: () => setTranslateCount((n) => n + 1),
    });

  const frame = conversation
    ? `mx-4 my-2 rounded-xl border border-line shadow-sm ${mine ? "bg-[var(--mine-surface)]" : "bg-surface"}`
    : "border-b border-line hover:bg-hover/40";

  return (
    <article className={frame} aria-label={`Message from ${senderName}`}>
      <div className="@container flex items-start gap-2 px-4 py-2">
        {conversation && <Avatar message={message} mine={mine} />}
        <div className="min-w-0 flex-1">
          <button
            type="button"
            aria-expanded={expanded}
            onClick={props.onToggle}
            className="flex w-full min-w-0 items-center gap-1.5 text-left text-sm"
          >
            <span
              className="shrink-0 font-medium text-ink"
              title={message.fromEmail}
              onContextMenu={onSenderMenu ? (event) => onSenderMenu(event, message.fromName, message.fromEmail) : undefined}
            >
              {senderName}
            </span>
            {showAddressToo && <span className="shrink-0 text-xs text-muted">{message.fromEmail}</span>}
            {status === "forwarded" && (
              <span title="You forwarded this" className="shrink-0 text-muted">
                <Forward size={14} aria-label="You forwarded this" />
              </span>
            )}
            {status === "replied" && (
              <span title="You replied" className="shrink-0 text-muted">
                <Reply size={14} aria-label="You replied" />
              </span>
            )}
            {!expanded && <span className="min-w-0 flex-1 truncate text-muted">{messageSnippet(message, conversation)}</span>}
          </button>
          {expanded && all.length > 0 && (
            <button
              type="button"
              aria-label={details ? "Hide details" : "Show details"}
              aria-expanded={details}
              title={recipientsTooltip(recipients, selfEmails)}
              onClick={() => setDetails((on) => !on)}
              className="flex items-center gap-0.5 text-xs text-muted hover:text-ink"
            >
              to {shownName(all[0]!, selfEmails)}
              {all.length > 1 && ` +${all.length - 1}`}
              <ChevronDown size={12} aria-hidden className={details ? "rotate-180" : ""} />
            </button>
          )}
        </div>
        {expanded && actions.length > 0 && (
          <div className="flex shrink-0 items-center">
            {actions.map((a) => (
              <IconButton key={a.label} size="md" label={a.label} icon={a.icon} onClick={a.run} stopPropagation />
            ))}
          </div>
        )}
        {trackers.length > 0 && <TrackersBadge blocked={trackers} />}
        <span title={formatFullDateTime(message.dateMs)} className="shrink-0 pt-0.5 text-xs text-muted">
          <span className="@[32rem]:hidden">{formatListDate(message.dateMs)}</span>
          <span className="hidden @[32rem]:inline">{formatFullDateTime(message.dateMs)}</span>
        </span>
      </div>
      {expanded && details && (
        <dl className="mx-4 mb-2 grid grid-cols-[auto_1fr] gap-x-3 gap-y-0.5 text-xs text-ink">
          <dt className="text-muted">From</dt>
          <dd className="min-w-0">
            <AddressList entries={[{ name: message.fromName, email: message.fromEmail }]} onSenderMenu={onSenderMenu} />
          </dd>
          {recipients.to.length > 0 && (
            <>
              <dt className="text-muted">To</dt>
              <dd className="min-w-0">
                <AddressList entries={recipients.to} onSenderMenu={onSenderMenu} />
              </dd>
            </>
          )}
          {recipients.cc.length > 0 && (
            <>
              <dt className="text-muted">Cc</dt>
              <dd className="min-w-0">
                <AddressList entries={recipients.cc} onSenderMenu={onSenderMenu} />
              </dd>
            </>
          )}
        </dl>
      )}
      {expanded && pending && (
        <div className="px-4 pb-3 text-sm">
          <p className="whitespace-pre-wrap text-ink">{message.text}</p>
          <p className="mt-2 flex items-center gap-2 text-muted">
            <Loader2 size={14} className="animate-spin" aria-hidden />
            Loading the full email…
          </p>
        </div>
      )}
      {expanded && !pending && calendarEnabled && message.invite && (
        <InvitationCard
          invite={message.invite}
          threadId={props.threadId}
          messageId={message.id}
          onAnswered={props.onInviteAnswered}
          keyboard={props.inviteKeys}
        />
      )}
      {expanded && !pending && (
        <MessageBody
          message={message}
          dark={props.dark}
          blockImages={props.blockImages}
          onReady={props.onBodyReady}
          canTranslate={props.canTranslate}
          translateSignal={translateCount}
          fold={conversation}
          mine={conversation && mine}
          autoTranslate={autoTranslateOn && props.canTranslate && !mine && !pending}
          onTrackers={setTrackers}
        />
      )}
    </article>
  );
}
