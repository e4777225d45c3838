// One release-note item: a plain bullet, or a titled item with its icon and,
// when it has a target, "Show me".
import { ArrowRight } from "lucide-react";
import { releaseNoteIcon } from "./releaseNoteIcons";
import type { ReleaseNoteItem } from "./releaseNotes";

export function WhatsNewItem({ item, onShow }: { item: ReleaseNoteItem; onShow: (target: string) => void }) {
  if (!item.title) {
    return (
      <li className="flex items-baseline gap-3 text-sm text-muted">
        <span className="mt-[7px] size-1.5 shrink-0 rounded-full bg-muted" aria-hidden />
        <span>{item.text}</span>
      </li>
    );
  }
  const Icon = releaseNoteIcon(item.icon);
  const target = item.show;
  return (
    <li className="flex gap-4">
      <span className="flex size-10 shrink-0 items-center justify-center rounded-xl bg-hover text-ink" aria-hidden>
        <Icon size={18} />
      </span>
      <div className="min-w-0">
        <p className="text-sm font-semibold text-ink">{item.title}</p>
        {item.text && <p className="mt-0.5 text-sm text-muted">{item.text}</p>}
        {target && (
          <button
            type="button"
            className="mt-1 inline-flex items-center gap-1 text-sm font-medium text-accent hover:underline"
            onClick={() => onShow(target)}
          >
            Show me
            <ArrowRight size={14} aria-hidden />
          </button>
        )}
      </div>
    </li>
  );
}
