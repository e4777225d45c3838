// One row of the thread list: check box, pin, sender, date and badges,
// subject and preview, account and chips, and the hover buttons. Drawn again
// only when its props change, and then its thread's texts only when they do.
import { memo, useLayoutEffect, useRef, useState, type DragEvent, type MouseEvent, type ReactNode, type Ref } from "react";
import {
  Archive,
  CalendarDays,
  Clock,
  Ellipsis,
  Forward,
  Languages,
  Mail,
  MailOpen,
  Paperclip,
  Pin,
  Reply,
  Star,
  Tag as TagIcon,
  Trash2,
  type LucideIcon,
} from "lucide-react";
import { formatFullDateTime, formatListDate, participantsText } from "../../core/dates";
import { IconButton } from "../../core/IconButton";
import { shortcutHint } from "../../core/keymap";
import type { ThreadSummary } from "../api";
import type { CategoryMeta } from "../categoryMeta";
import { snoozeLabel } from "../snooze/snoozeTime";

export interface ThreadRowProps {
  thread: ThreadSummary;
  index: number;
  selected: boolean;
  checked: boolean;
  anyChecked: boolean;
  showUnreadDot: boolean;
  readerOpen: boolean;
  modifyable: boolean;
  showAccount: boolean;
  accountName?: string;
  showLabels: boolean;
  lined: boolean;
  category?: CategoryMeta;
  rowRef?: Ref<HTMLDivElement>;
  onSelect: (index: number) => void;
  onOpenFullView: (index: number) => void;
  onToggleCheck: (index: number, range: boolean) => void;
  onContextMenu: (event: MouseEvent, thread: ThreadSummary) => void;
  onDragStart?: (event: DragEvent, threadId: string) => void;
  onDragEnd?: () => void;
  onStar: (ids: string[], on: boolean) => void;
  onMark: (id: string, read: boolean) => void;
  onPin: (ids: string[], on: boolean) => void;
  onArchive: (index: number) => void;
  onTrash?: (index: number) => void;
  onTagMenu?: (event: MouseEvent, thread: ThreadSummary) => void;
  menuOpen: boolean;
  onHoverInvite?: (threadId: string, hovering: boolean) => void;
}

export function senderText(thread: ThreadSummary): string {
  if (thread.recipients && thread.recipients.length > 0) return `To ${participantsText(thread.recipients)}`;
  if ((thread.message_count ?? 0) > 1 && thread.participants && thread.participants.length > 0) {
    return participantsText(thread.participants);
  }
  return thread.from_name || thread.from_email || "Unknown";
}

const withHint = (title: string, id: string) => {
  const hint = shortcutHint(id);
  return hint ? `${title} (${hint})` : title;
};

// A hover button on the row's hover colour; all but "More actions" only from
// a row width of 24rem (the list's container is 1rem wider).
function HoverButton({ label, onClick, children, wide = true }: { label: string; onClick: (e: MouseEvent<HTMLButtonElement>) => void; children: ReactNode; wide?: boolean }) {
  return (
    <IconButton label={label} onClick={onClick} onTint stopPropagation className={wide ? "@max-[25rem]/rows:hidden" : undefined}>
      {children}
    </IconButton>
  );
}

// A mark whose meaning its tooltip gives.
function TitledIcon({ icon: Icon, label }: { icon: LucideIcon; label: string }) {
  return (
    <span role="img" aria-label={label} title={label} className="flex">
      <Icon size={12} aria-hidden />
    </span>
  );
}

// The row's breakpoints are container queries on the list rather than on each
// row: the list is exactly 1rem (the rows' side insets) wider than a row, so
// each breakpoint sits 1rem further out, and one container lays out every row
// in one pass where a container per row would have each row restyled alone.
export const rowsContainer = "@container/rows";

interface RowBodyProps {
  thread: ThreadSummary;
  index: number;
  showUnreadDot: boolean;
  readerOpen: boolean;
  showAccount: boolean;
  accountName?: string;
  showLabels: boolean;
  category?: CategoryMeta;
  previewMax: number | null;
  previewRef: Ref<HTMLSpanElement>;
  onSelect: (index: number) => void;
  onOpenFullView: (index: number) => void;
  onToggleCheck: (index: number, range: boolean) => void;
}

// What the row shows of its thread: drawn again when the thread or the
// display changes, not when the row is selected, checked or hovered.
const RowBody = memo(function RowBody({ thread, index, ...props }: RowBodyProps) {
  const unread = thread.unread === 1;
  const starred = thread.starred === 1;
  const subject = thread.subject || "(no subject)";
  const preview = thread.summary ?? thread.snippet ?? "";
  const count = thread.message_count ?? 0;

  const dateCell = thread.snoozed_until ? (
    <span className="flex items-center gap-1" title="Back in Arrivals at this time">
      <Clock size={12} aria-hidden />
      {snoozeLabel(thread.snoozed_until, Date.now())}
    </span>
  ) : (
    <span className="flex items-center gap-1">
      {!!thread.invite && <CalendarDays size={12} aria-label="Invitation" />}
      {!!thread.attachment && <Paperclip size={12} aria-label="Has attachments" />}
      <span title={formatFullDateTime(thread.last_message_at)}>{formatListDate(thread.last_message_at)}</span>
    </span>
  );
  const badges = (
    <>
      {thread.responded &&
        (thread.responded === "forwarded" ? (
          <TitledIcon icon={Forward} label="You forwarded this" />
        ) : (
          <TitledIcon icon={Reply} label="You replied" />
        ))}
      {count > 1 && (
        <span className="rounded-full bg-elevated px-1.5 text-micro tabular-nums" title={`${count} messages`}>
          {count}
        </span>
      )}
    </>
  );

  return (
    <button
      type="button"
      className={`flex w-full min-w-0 items-start gap-2 py-2 pl-10 text-left text-sm @min-[16rem]/rows:py-3 ${props.readerOpen ? "pr-4" : "pr-12"}`}
      data-tip={subject}
      data-tip-hidden=""
      data-tip-side="right"
      onClick={(e) => {
        if (e.shiftKey) props.onToggleCheck(index, true);
        else if (e.metaKey || e.ctrlKey) props.onToggleCheck(index, false);
        else if (e.altKey) props.onOpenFullView(index);
        else props.onSelect(index);
      }}
      onDoubleClick={(e) => {
        if (!e.shiftKey && !e.metaKey && !e.ctrlKey) props.onOpenFullView(index);
      }}
    >
      {props.showUnreadDot && (
        <span aria-hidden className={`mt-1.5 h-1.5 w-1.5 shrink-0 rounded-full ${unread ? "bg-accent" : "bg-transparent"}`} />
      )}
      <span className="flex min-w-0 shrink-0 flex-col @min-[16rem]/rows:w-[6rem] @min-[25rem]/rows:w-[8rem] @min-[49rem]/rows:w-[12rem]">
        <span className={`truncate ${unread ? "font-semibold text-ink" : "text-muted"}`}>{senderText(thread)}</span>
        <span className="flex items-center gap-1 text-xs text-muted @min-[16rem]/rows:hidden">
          {dateCell}
          {badges}
        </span>
      </span>
      <span className="hidden min-w-0 flex-1 items-baseline gap-2 @min-[21rem]/rows:flex">
        <span data-tip-text="" className={`max-w-[60%] shrink-0 truncate ${unread ? "font-medium text-ink" : "text-ink"}`}>
          {subject}
        </span>
        <span
          ref={props.previewRef}
          className="flex min-w-0 items-center gap-1 truncate text-muted"
          style={props.previewMax !== null ? { maxWidth: props.previewMax } : undefined}
          title={thread.translation ? `Translated from ${thread.translation.from}` : undefined}
        >
          {thread.translation && <Languages size={12} className="shrink-0" aria-hidden />}
          <span className="truncate">{thread.translation ? thread.translation.text : preview}</span>
        </span>
      </span>
      {props.showAccount && thread.account_email && (
        <span className="hidden shrink-0 truncate text-xs text-muted @min-[29rem]/rows:block" title={thread.account_email}>
          {props.accountName ?? thread.account_email.slice(thread.account_email.indexOf("@") + 1)}
        </span>
      )}
      {props.showLabels && !props.readerOpen && (props.category || (thread.labels?.length ?? 0) > 0) && (
        <span className="hidden shrink-0 items-center gap-1 @min-[49rem]/rows:flex">
          {props.category && <span className={`rounded-full border px-2 text-xs ${props.category.chip}`}>{props.category.label}</span>}
          {thread.labels?.map((tag) => (
            <span key={tag.id} className="flex max-w-[140px] items-center gap-1 rounded-full bg-elevated px-2 text-xs text-muted">
              <TagIcon size={10} aria-hidden />
              <span className="truncate">{tag.name}</span>
            </span>
          ))}
        </span>
      )}
      {starred && <Star size={13} className="mt-0.5 shrink-0 text-accent" fill="currentColor" aria-label="Starred" />}
      <span className="hidden shrink-0 items-center gap-1.5 text-xs text-muted tabular-nums @min-[16rem]/rows:flex">
        {dateCell}
        {badges}
      </span>
    </button>
  );
});

function ThreadRowView(props: ThreadRowProps) {
  const { thread, index, selected, checked, anyChecked, modifyable, menuOpen } = props;
  const [hovered, setHovered] = useState(false);
  const unread = thread.unread === 1;
  const pinned = thread.pinned === 1;
  const starred = thread.starred === 1;
  const buttonsRef = useRef<HTMLDivElement>(null);
  const previewRef = useRef<HTMLSpanElement>(null);
  const [previewMax, setPreviewMax] = useState<number | null>(null);
  const showButtons = modifyable && (hovered || menuOpen);

  // While the hover buttons show, the preview ends where they begin.
  useLayoutEffect(() => {
    if (!showButtons || !buttonsRef.current || !previewRef.current) {
      setPreviewMax(null);
      return;
    }
    const room = buttonsRef.current.getBoundingClientRect().left - previewRef.current.getBoundingClientRect().left - 8;
    setPreviewMax(previewRef.current.scrollWidth > room ? Math.max(0, room) : null);
  }, [showButtons]);

  const hover = (on: boolean) => {
    if (!modifyable) return;
    setHovered(on);
    if (thread.invite) props.onHoverInvite?.(thread.id, on);
  };

  const background = selected
    ? "bg-selected"
    : menuOpen
      ? "bg-hover"
      : `hover:bg-hover ${pinned ? "bg-[color-mix(in_oklab,var(--accent)_6%,transparent)]" : ""}`;
  const boxVisible = checked || anyChecked ? "opacity-100" : "opacity-0 group-hover:opacity-100 focus:opacity-100";

  return (
    <div
      ref={props.rowRef}
      role="option"
      aria-selected={selected}
      data-thread-id={thread.id}
      className={`group relative mx-2 rounded-lg ${background} ${props.lined ? "row-lined" : ""}`}
      draggable={modifyable}
      onDragStart={modifyable ? (e) => props.onDragStart?.(e, thread.id) : undefined}
      onDragEnd={modifyable ? props.onDragEnd : undefined}
      onMouseEnter={() => hover(true)}
      onMouseLeave={() => hover(false)}
      onContextMenu={(e) => props.onContextMenu(e, thread)}
    >
      <div className="absolute top-0 bottom-0 left-1 flex items-center gap-0">
        <span className="flex w-4 justify-center">
          <input
            type="checkbox"
            aria-label="Select (shift-click for a range)"
            title="Select (shift-click for a range)"
            className={`h-3.5 w-3.5 accent-[var(--accent)] ${boxVisible}`}
            checked={checked}
            onClick={(e) => {
              e.stopPropagation();
              props.onToggleCheck(index, e.shiftKey);
            }}
            onChange={() => {}}
          />
        </span>
        <span className="flex w-4 justify-center">
          {pinned && (
            <button
              type="button"
              title="Unpin"
              aria-label="Unpin"
              className="text-muted hover:text-ink"
              onClick={(e) => {
                e.stopPropagation();
                props.onPin([thread.id], false);
              }}
            >
              <Pin size={12} fill="currentColor" />
            </button>
          )}
        </span>
      </div>
      <RowBody
        thread={thread}
        index={index}
        showUnreadDot={props.showUnreadDot}
        readerOpen={props.readerOpen}
        showAccount={props.showAccount}
        accountName={props.accountName}
        showLabels={props.showLabels}
        category={props.category}
        previewMax={previewMax}
        previewRef={previewRef}
        onSelect={props.onSelect}
        onOpenFullView={props.onOpenFullView}
        onToggleCheck={props.onToggleCheck}
      />
      {showButtons && (
        <div
          ref={buttonsRef}
          className={`absolute top-1/2 right-2 flex -translate-y-1/2 items-center gap-0.5 rounded-md ${selected ? "bg-selected" : "bg-hover"}`}
        >
          <HoverButton label={pinned ? "Unpin" : "Pin to the top"} onClick={() => props.onPin([thread.id], !pinned)}>
            <Pin size={14} />
          </HoverButton>
          {props.onTagMenu && (
            <HoverButton label="Tag" onClick={(e) => props.onTagMenu?.(e, thread)}>
              <TagIcon size={14} />
            </HoverButton>
          )}
          <HoverButton label={withHint("Archive", "archive")} onClick={() => props.onArchive(index)}>
            <Archive size={14} />
          </HoverButton>
          {props.onTrash && (
            <HoverButton label={withHint("Move to Trash", "trash")} onClick={() => props.onTrash?.(index)}>
              <Trash2 size={14} />
            </HoverButton>
          )}
          <HoverButton label={withHint(starred ? "Unstar" : "Star", "star")} onClick={() => props.onStar([thread.id], !starred)}>
            <Star size={14} />
          </HoverButton>
          <HoverButton label={unread ? "Mark as read" : "Mark as unread"} onClick={() => props.onMark(thread.id, unread)}>
            {unread ? <MailOpen size={14} /> : <Mail size={14} />}
          </HoverButton>
          <HoverButton label="More actions" wide={false} onClick={(e) => props.onContextMenu(e, thread)}>
            <Ellipsis size={14} />
          </HoverButton>
        </div>
      )}
    </div>
  );
}

export const ThreadRow = memo(ThreadRowView);
