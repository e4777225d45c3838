// The composer pane's window: a header with its window buttons and the
// message form. The writing itself (recipients, rich text, signatures,
// attachments, sending) lives with the composer's own work; this frame keeps
// what is typed while the window is minimised or moved.
import { useState } from "react";
import { Columns2, Maximize2, Minus, X } from "lucide-react";
import { IconButton } from "../core/IconButton";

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

export function Composer({ mode, docked, canDock, onClose, onMinimise, onDock }: ComposerProps) {
  const [to, setTo] = useState("");
  const [subject, setSubject] = useState("");
  const [body, setBody] = useState("");
  return (
    <div className="flex h-full min-h-0 flex-col bg-surface" aria-label={composeTitles[mode]} role="form">
      <div className="flex h-12 shrink-0 items-center gap-1 border-b border-line pr-2 pl-4">
        <h2 className="min-w-0 flex-1 truncate text-sm font-semibold text-ink">{subject.trim() || composeTitles[mode]}</h2>
        <IconButton label="Minimize" onClick={onMinimise}>
          <Minus size={15} aria-hidden />
        </IconButton>
        {canDock && (
          <IconButton label={docked ? "Fill the window" : "Dock beside"} onClick={onDock}>
            {docked ? <Maximize2 size={14} aria-hidden /> : <Columns2 size={15} aria-hidden />}
          </IconButton>
        )}
        <IconButton label="Close" onClick={onClose}>
          <X size={15} aria-hidden />
        </IconButton>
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
      <textarea
        className="field m-4 min-h-0 flex-1 resize-none px-3 py-2.5 text-sm leading-relaxed"
        aria-label="Message"
        value={body}
        onChange={(e) => setBody(e.target.value)}
      />
    </div>
  );
}

export default Composer;
