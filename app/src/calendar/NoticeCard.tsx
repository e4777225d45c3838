// The small cards of calendar matters in the mailbox's bottom-right column,
// and the buttons of a notice's row of answers.
import type { ReactNode } from "react";
import { X, type LucideIcon } from "lucide-react";
import { IconButton } from "../core/IconButton";

export interface NoticeEntry {
  key: string;
  // Waiting for the user's answer: such notices are never folded away.
  waits: boolean;
  card: ReactNode;
}

export interface NoticeCardProps {
  icon: LucideIcon;
  colour?: string;
  label: string;
  title: string;
  line: string;
  wholeLine?: boolean;
  openTitle: string;
  onOpen: () => void;
  onClose?: () => void;
  // Lines under the title and line: a reason, an error.
  below?: ReactNode;
  children?: ReactNode;
}

export function NoticeCard({ icon: Icon, colour, label, title, line, wholeLine = false, openTitle, onOpen, onClose, below, children }: NoticeCardProps) {
  return (
    <section
      aria-label={label}
      className="anim-toast-in w-[288px] max-w-full self-end rounded-xl border border-line bg-elevated text-ink shadow-lg"
    >
      <div className="flex gap-2 py-2 pr-1 pl-2">
        <Icon
          size={15}
          aria-hidden
          className={`shrink-0 ${wholeLine ? "mt-0.5" : "self-center"} ${colour ? "" : "text-muted"}`}
          style={colour ? { color: colour } : undefined}
        />
        <button type="button" title={openTitle} onClick={onOpen} className="flex min-w-0 flex-1 flex-col text-left">
          <span className="truncate text-xs font-semibold">{title}</span>
          <span className={`text-[11px] text-muted ${wholeLine ? "break-all" : "truncate"}`}>{line}</span>
        </button>
        {onClose ? <IconButton label="Close" icon={X} size="sm" onClick={onClose} /> : null}
      </div>
      {below ? <div className="-mt-1 pr-2 pb-2 pl-[31px]">{below}</div> : null}
      {children ? <div className="flex flex-wrap gap-1 pr-2 pb-2 pl-[23px]">{children}</div> : null}
    </section>
  );
}

export function NoticeButton({ off = false, quiet = false, onClick, children }: { off?: boolean; quiet?: boolean; onClick: () => void; children: ReactNode }) {
  return (
    <button
      type="button"
      disabled={off}
      onClick={onClick}
      className={`max-w-full truncate rounded-md px-2 py-0.5 text-[11px] font-medium disabled:opacity-50 ${quiet ? "text-muted" : "bg-ink/5 text-ink"}`}
    >
      {children}
    </button>
  );
}
