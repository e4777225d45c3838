// "Join …" for an event's meeting link, with the link's copy button.
import { Video } from "lucide-react";
import { openExternalLink } from "../reader/links";
import { CopyLinkButton } from "./CopyLinkButton";
import { meetingProvider } from "./meetingLinks";

export function JoinButtons({ url }: { url: string }) {
  return (
    <div className="flex items-center gap-1">
      <button
        type="button"
        onClick={() => openExternalLink(url)}
        className="flex h-8 min-w-0 flex-1 items-center justify-center gap-2 rounded-md bg-accent px-3 text-[13px] font-medium text-accent-ink hover:opacity-90"
      >
        <Video size={15} aria-hidden className="shrink-0" />
        <span className="truncate">Join {meetingProvider(url)}</span>
      </button>
      <CopyLinkButton url={url} />
    </div>
  );
}
