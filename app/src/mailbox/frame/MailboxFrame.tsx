// The screen's arrangement: the view list on the left, then a column with
// the header, the banners and the list and reader side by side. A plain
// frame; everything in it comes as a slot.
import type { ReactNode } from "react";

export interface MailboxFrameProps {
  views: ReactNode;
  header: ReactNode;
  banners: ReactNode;
  list: ReactNode;
  // Present while a thread is open.
  reader: ReactNode | null;
  // The reader takes the whole width.
  fullView: boolean;
}

export function MailboxFrame({ views, header, banners, list, reader, fullView }: MailboxFrameProps) {
  const listHidden = fullView && reader !== null;
  return (
    <div className="flex h-full min-h-0">
      <nav aria-label="Folders" className="w-48 shrink-0 overflow-y-auto border-r border-line bg-surface py-3">
        {views}
      </nav>
      <div className="flex min-w-0 flex-1 flex-col">
        {header}
        {banners}
        <div className="flex min-h-0 flex-1">
          <section
            aria-label="List"
            className={`min-w-0 ${listHidden ? "hidden" : reader ? "w-1/2 min-w-[208px] border-r border-line" : "flex-1"}`}
          >
            {list}
          </section>
          {reader && <section className="min-w-0 flex-1">{reader}</section>}
        </div>
      </div>
    </div>
  );
}
