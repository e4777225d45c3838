// The column of calendar notices above the reminder cards.
import { useInvitationNotices } from "./useInvitationNotices";

export function NoticeStack({ invites, onOpen }: { invites: boolean; onOpen: (startMs: number) => void }) {
  const entries = useInvitationNotices({ on: invites, onOpen });
  if (entries.length === 0) return null;
  return (
    <div role="region" aria-label="Calendar notices" className="flex flex-col items-end gap-2">
      {entries.map((e) => (
        <div key={e.key} className="contents">
          {e.card}
        </div>
      ))}
    </div>
  );
}
