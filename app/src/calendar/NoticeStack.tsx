// The column of calendar notices above the reminder cards: pick notices, then
// invitation notices, the waiting ones first and at most three unless expanded.
import { useEffect, useState } from "react";
import { noticeLimit, visibleNotices } from "./pickNotices";
import { useInvitationNotices } from "./useInvitationNotices";
import { usePickNotices, type ReplyMessage } from "./usePickNotices";

export interface NoticeStackProps {
  invites: boolean;
  onOpen: (startMs: number) => void;
  onReply: (accountId: number, message: ReplyMessage) => void;
}

export function NoticeStack({ invites, onOpen, onReply }: NoticeStackProps) {
  const picks = usePickNotices({ onOpen, onReply });
  const invitations = useInvitationNotices({ on: invites, onOpen });
  const entries = [...picks, ...invitations];
  const [expandedFlag, setExpandedFlag] = useState(false);
  const expanded = expandedFlag && entries.length > noticeLimit;
  useEffect(() => {
    if (expandedFlag && entries.length <= noticeLimit) setExpandedFlag(false);
  }, [expandedFlag, entries.length]);

  if (entries.length === 0) return null;
  const { shown, more } = visibleNotices(entries, expanded);
  return (
    <div role="region" aria-label="Calendar notices" className="flex flex-col items-end gap-2">
      {shown.map((e) => (
        <div key={e.key} className="contents">
          {e.card}
        </div>
      ))}
      {(more > 0 || expanded) && (
        <button
          type="button"
          aria-expanded={expanded}
          onClick={() => setExpandedFlag(!expanded)}
          className="self-end rounded-md bg-elevated px-2 py-0.5 text-[11px] font-medium text-muted shadow hover:text-ink"
        >
          {expanded ? "Show fewer" : `${more} more`}
        </button>
      )}
    </div>
  );
}
