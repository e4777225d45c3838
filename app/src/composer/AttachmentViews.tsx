// The attachments as the form shows them: one chip per file by its state, the
// bar that says the message is too large, and the bar that offers to connect
// a storage for files that go out as links.
import { Link2, Paperclip, X } from "lucide-react";
import { IconButton } from "../core/IconButton";
import { formatFileSize, type OutgoingAttachment } from "./attachments";
import type { AttachmentsModel } from "./useAttachments";

function ChipState({ a, model }: { a: OutgoingAttachment; model: AttachmentsModel }) {
  const share = a.share;
  if (share?.state === "needed") {
    return (
      <button type="button" className="shrink-0 text-xs text-accent underline" onClick={() => model.shareAsLink(a.attachmentId)}>
        Too large to attach: share as a link
      </button>
    );
  }
  if (share?.state === "uploading") {
    return (
      <span className="shrink-0 text-xs text-muted">
        Uploading{share.cloud ? ` to ${share.cloud}` : ""} {share.progress ?? 0}%
      </span>
    );
  }
  if (share?.state === "failed") {
    return (
      <button type="button" title={share.error} className="shrink-0 text-xs text-danger" onClick={() => model.shareAsLink(a.attachmentId)}>
        Upload failed, try again
      </button>
    );
  }
  if (a.data !== undefined && model.canShare(a.attachmentId)) {
    return (
      <IconButton
        label="Share as a link instead"
        ariaLabel={`Share ${a.filename} as a link instead`}
        icon={Link2}
        size="sm"
        onClick={() => model.shareAsLink(a.attachmentId)}
      />
    );
  }
  return null;
}

export function AttachmentChips({ model }: { model: AttachmentsModel }) {
  if (model.list.length === 0) return null;
  return (
    <ul aria-label="Attachments" className="flex flex-wrap gap-1.5 px-4 pt-2">
      {model.list.map((a) => (
        <li
          key={a.attachmentId}
          className="flex h-8 max-w-full min-w-0 items-center gap-1.5 rounded-md border border-line bg-surface pr-0.5 pl-2 text-[13px]"
        >
          <Paperclip size={13} aria-hidden className="shrink-0 text-muted" />
          <span className="min-w-0 truncate text-ink" title={a.filename}>
            {a.filename}
          </span>
          {a.size > 0 && <span className="shrink-0 text-xs text-muted">{formatFileSize(a.size)}</span>}
          <ChipState a={a} model={model} />
          <IconButton label="Remove attachment" ariaLabel={`Remove ${a.filename}`} icon={X} size="sm" onClick={() => model.remove(a.attachmentId)} />
        </li>
      ))}
    </ul>
  );
}

export function SizeLimitBar({ model }: { model: AttachmentsModel }) {
  if (!model.over) return null;
  const shareable = model.list.some((a) => a.data !== undefined && !a.share && model.canShare(a.attachmentId));
  return (
    <div role="alert" className="flex items-center gap-3 rounded-md border border-danger/40 bg-danger/5 px-3 py-1.5 text-[13px] text-danger">
      <span className="min-w-0 flex-1">
        The attachments add up to {formatFileSize(model.total)}; {model.limit.name} takes at most {formatFileSize(model.limit.bytes)}.
      </span>
      {shareable && (
        <button type="button" className="shrink-0 rounded-md px-2 py-1 font-medium hover:bg-danger/10" onClick={model.shareLargest}>
          Share large files as links
        </button>
      )}
    </div>
  );
}

export function StorageConnectBar({ model }: { model: AttachmentsModel }) {
  if (model.connectIds.length === 0) return null;
  return (
    <div role="group" aria-label="Connect a storage" className="flex items-center gap-2 rounded-md border border-line bg-hover/40 px-3 py-1.5 text-[13px]">
      <span className="min-w-0 flex-1">Large files go out as a link from Google Drive or OneDrive.</span>
      <button type="button" className="shrink-0 rounded-md px-2 py-1 font-medium text-accent hover:bg-hover" onClick={() => model.connect("drive")}>
        Connect Google Drive
      </button>
      <button type="button" className="shrink-0 rounded-md px-2 py-1 font-medium text-accent hover:bg-hover" onClick={() => model.connect("onedrive")}>
        Connect OneDrive
      </button>
      <IconButton label="Not now" icon={X} size="sm" onClick={model.notNow} />
    </div>
  );
}
