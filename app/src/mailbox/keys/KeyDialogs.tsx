// The command palette and the shortcut sheet of the mailbox screen.
import { Suspense } from "react";
import { loadRemoteImagesStore } from "../../core/preferences";
import { toggleTheme, useResolvedTheme } from "../../core/theme";
import { openWhatsNew } from "../../settings/whatsNew";
import { offerResort, triageNewMail } from "../actions/aiSorting";
import { archiveThreadAt, trashThreadAt } from "../actions/removal";
import { starThreads } from "../actions/marks";
import { setAttachmentsOnly, setUnreadOnly, setViewsUnreadOnly } from "../filters";
import { CommandPaletteLazy, ShortcutsLazy } from "../lazyParts";
import { changeView } from "../loading";
import type { Mailbox } from "../model/Mailbox";
import { useStore } from "../model/store";
import { runSearch } from "../searchBox";
import { checkAllShown } from "../selecting";
import { paletteCommands } from "./paletteCommands";

export interface MailboxPaletteProps {
  box: Mailbox;
  canSend: boolean;
  canModify: boolean;
  dayPanelShown: boolean;
  onCompose: () => void;
  onReply: (mode: "reply" | "replyAll" | "forward", threadId: string, asAttachment?: boolean) => void;
  onSnooze: (ids: string[]) => void;
  onRefresh: () => void;
  onAddAccount: () => void;
  onOpenSettings: (page?: string) => void;
  onTranslate: () => void;
  onToggleDayPanel: () => void;
  onOpenWeek?: () => void;
  onEventFromEmail: (threadId: string) => void;
  onNewView: () => void;
  onNewFolder: (accountId: number) => void;
  onClose: () => void;
}

// Drawn anew with every change of the screen, so labels and counts follow the moment.
export function MailboxPalette({ box, onClose, ...p }: MailboxPaletteProps) {
  const list = useStore(box.list);
  const selection = useStore(box.selection);
  const places = useStore(box.places);
  const counts = useStore(box.counts);
  const theme = useResolvedTheme();
  const remoteImagesLoad = loadRemoteImagesStore.use();
  return (
    <Suspense fallback={null}>
      <CommandPaletteLazy
        commands={paletteCommands({
          state: { ...list, ...selection, ...places, ...counts },
          canSend: p.canSend,
          canModify: p.canModify,
          dayPanelShown: p.dayPanelShown,
          theme,
          remoteImagesLoad,
          checkAll: () => checkAllShown(box),
          compose: p.onCompose,
          reply: p.onReply,
          archiveAt: (index) => archiveThreadAt(box, index),
          trashAt: (index) => trashThreadAt(box, index),
          snooze: p.onSnooze,
          star: (ids, on) => starThreads(box, ids, on),
          refresh: p.onRefresh,
          translate: p.onTranslate,
          whatsNew: openWhatsNew,
          addAccount: p.onAddAccount,
          openSettings: p.onOpenSettings,
          toggleDayPanel: p.onToggleDayPanel,
          openWeek: p.onOpenWeek,
          toggleTheme,
          toggleRemoteImages: () => loadRemoteImagesStore.set(!loadRemoteImagesStore.get()),
          setUnreadOnly,
          setViewsUnreadOnly,
          setAttachmentsOnly,
          changeView: (view) => changeView(box, view),
          categorize: () => triageNewMail(box),
          resort: () => offerResort(box),
          eventFromEmail: p.onEventFromEmail,
          newView: p.onNewView,
          newFolder: p.onNewFolder,
        })}
        onClose={onClose}
        onSearch={(query) => {
          // The palette steps aside before the list shows the results.
          onClose();
          runSearch(box, query);
        }}
      />
    </Suspense>
  );
}

export function ShortcutSheet({ onClose }: { onClose: () => void }) {
  return (
    <Suspense fallback={null}>
      <ShortcutsLazy onClose={onClose} />
    </Suspense>
  );
}
