// The screen's thread actions beyond the keys: the thread and tag menus,
// dragging rows onto the rail, the follow-up picker and strip, blocking a
// sender, new tags, the re-sort offer, invitation peeks, events made from an
// email and Reconnect. Gathered here so the screen only
// hands the pieces to its parts.
import { Suspense, useCallback, useMemo, useRef, useState } from "react";
import type { DayPrefill } from "../../calendar/DayPanel";
import { ContextMenu } from "../../core/ContextMenu";
import type { PromptConfig } from "../../core/PromptDialog";
import { errorText } from "../../core/shell";
import { reconnect } from "../actions/accounts";
import { closeResortOffer, offerResort, runResort } from "../actions/aiSorting";
import { tagThreads } from "../actions/filing";
import { clearFollowUp, setFollowUp } from "../actions/followUps";
import { blockSenderPrompt } from "../actions/rules";
import { readThreadPeople, type ThreadSummary } from "../api";
import { SnoozePickerLazy } from "../lazyParts";
import { FollowUpStrip } from "../list/FollowUpStrip";
import { useThreadDrag } from "../list/useThreadDrag";
import { showInSent } from "../loading";
import { useThreadMenu } from "../menus/useThreadMenu";
import type { Mailbox } from "../model/Mailbox";
import { useStore } from "../model/store";
import { ResortOffer } from "../resort/ResortOffer";
import type { MailboxSync } from "../sync";
import { isArrivals } from "../views";
import { useInvitePeek } from "./useInvitePeek";

export interface ThreadActionsHost {
  canModify: boolean;
  canSend: boolean;
  narrow: boolean;
  drawerShown: boolean;
  grant: (rights: { canModify: boolean; canSend: boolean }) => void;
  setPrompt: (config: PromptConfig | null) => void;
  setSnoozing: (ids: string[]) => void;
  openFullView: (threadId: string) => void;
  // A reply, reply all or forward of the thread's last message, or that message sent again.
  reply: (threadId: string, mode: "reply" | "replyAll" | "forward" | "again", asAttachment?: boolean) => void;
  select: (threadId: string) => void;
  // Pins the day drawer open.
  showDayPanel: () => void;
}

export function useThreadActions(box: Mailbox, sync: MailboxSync, host: ThreadActionsHost) {
  const hostRef = useRef(host);
  hostRef.current = host;
  const list = useStore(box.list);
  const places = useStore(box.places);
  const fired = useStore(box.firedFollowUps);
  const offer = useStore(box.resortOffer);
  const [followUpFor, setFollowUpFor] = useState<string | null>(null);
  const [prefill, setPrefill] = useState<DayPrefill | null>(null);
  const [newViewRequest, setNewViewRequest] = useState(0);

  const newTag = useCallback(
    (ids: string[]) =>
      hostRef.current.setPrompt({
        title: "New tag",
        input: { placeholder: "Tag name", suggestions: box.places.getState().tags.map((t) => t.name) },
        confirmLabel: "Add",
        onConfirm: (name) => {
          if (name !== "") tagThreads(box, ids, name);
        },
      }),
    [box],
  );
  const blockSender = useCallback(
    (name: string, address: string) => {
      const config = blockSenderPrompt(box, name, address);
      if (config) hostRef.current.setPrompt(config);
    },
    [box],
  );
  const newCategory = useCallback(() => setNewViewRequest((n) => n + 1), []);
  const checkForMail = useCallback(() => void sync.incrementalSync(false), [sync]);

  const menu = useThreadMenu(box, {
    canModify: host.canModify,
    canSend: host.canSend,
    narrow: host.narrow,
    openFullView: (thread: ThreadSummary) => hostRef.current.openFullView(thread.id),
    reply: (thread, mode, asAttachment) => {
      hostRef.current.select(thread.id);
      hostRef.current.reply(thread.id, mode, asAttachment);
    },
    newCategory,
    newTag,
    askFollowUp: setFollowUpFor,
    snooze: (ids) => hostRef.current.setSnoozing(ids),
    block: blockSender,
    checkForMail,
  });
  const drag = useThreadDrag(box);
  const { peek, peekDay, peekInvite } = useInvitePeek(box, host.drawerShown);

  const makeEventFromEmail = useCallback(
    (threadId: string) =>
      box.answer(
        readThreadPeople(threadId),
        (answer) => {
          hostRef.current.showDayPanel();
          setPrefill({ key: Date.now(), title: answer.subject, people: answer.people, accountId: answer.accountId });
        },
        (err) => box.notices.showError(errorText(err)),
      ),
    [box],
  );

  const reconnectNow = useCallback(() => reconnect(box, (rights) => hostRef.current.grant(rights)), [box]);
  const onCategoryCreated = useCallback((category: { id: string; name: string }) => offerResort(box, category), [box]);

  const listHandlers = useMemo(
    () => ({
      onContextMenu: menu.openThreadMenu,
      onTagMenu: menu.openTagMenu,
      onDragStart: drag.dragThreads,
      onDragEnd: drag.endDrag,
      onHoverInvite: peekInvite,
    }),
    [menu.openThreadMenu, menu.openTagMenu, drag.dragThreads, drag.endDrag, peekInvite],
  );

  const stripShown = isArrivals(list.view) && list.searchText.trim() === "" && fired.length > 0;
  const followUpStrip = stripShown ? (
    <FollowUpStrip reminders={fired} onOpen={(id) => showInSent(box, id)} onDone={(id) => clearFollowUp(box, id)} />
  ) : null;
  const resortOffer = offer ? (
    <ResortOffer state={offer} onRun={(choice) => runResort(box, choice)} onClose={() => closeResortOffer(box)} />
  ) : null;

  const overlays = (
    <>
      {menu.menu && menu.items.length > 0 && <ContextMenu x={menu.menu.x} y={menu.menu.y} items={menu.items} onClose={menu.close} />}
      {followUpFor !== null && (
        <Suspense fallback={null}>
          <SnoozePickerLazy
            count={1}
            title="Remind me if no reply"
            onPick={(moment) => setFollowUp(box, followUpFor, moment)}
            onClose={() => setFollowUpFor(null)}
          />
        </Suspense>
      )}
    </>
  );

  return {
    listHandlers,
    menuThreadId: menu.menu?.threadId ?? null,
    closeMenu: menu.menu ? menu.close : undefined,
    drag,
    arrivalsAcceptsDrop: list.view.kind === "label",
    peek,
    peekDay,
    prefill,
    makeEventFromEmail,
    reconnect: reconnectNow,
    blockSender,
    newTag,
    newCategory,
    newViewRequest,
    onCategoryCreated,
    // Dialogs of these actions have the keys.
    dialogOpen: followUpFor !== null,
    closeFollowUp: followUpFor !== null ? () => setFollowUpFor(null) : undefined,
    followUpStrip,
    resortOffer,
    overlays,
    aiSort: places.ai.sort,
  };
}
