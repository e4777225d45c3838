// The open thread menu (from a right-click or a row's "More actions") or tag
// menu (from a row's Tag button), and the operations its items call.
import { useCallback, useMemo, useRef, useState, type MouseEvent } from "react";
import type { ContextMenuItem } from "../../core/ContextMenu";
import { applyRules } from "../actions/rules";
import { categorizeThreads, muteThreads, tagThreads, untagThreads } from "../actions/filing";
import { clearFollowUp } from "../actions/followUps";
import { markThread, pinThreads, starThreads } from "../actions/marks";
import { archiveThreadAt, moveThreads, moveThreadsToInbox, spamThreads, trashThreadAt } from "../actions/removal";
import { unsnoozeThreads } from "../actions/snooze";
import type { ThreadSummary } from "../api";
import type { Mailbox } from "../model/Mailbox";
import { useStore } from "../model/store";
import { runSearch } from "../searchBox";
import { tagItems, threadMenuItems, type ThreadMenuActions } from "./threadMenu";

export interface ThreadMenuState {
  x: number;
  y: number;
  threadId: string;
  subject: string;
  // The thread's unread state when the menu opened.
  unread: boolean;
  tagsOnly: boolean;
}

// What the screen does for the items that open something of its own.
export interface ThreadMenuHost {
  canModify: boolean;
  canSend: boolean;
  narrow: boolean;
  openFullView(thread: ThreadSummary): void;
  reply(thread: ThreadSummary, mode: "reply" | "replyAll" | "forward" | "again", asAttachment?: boolean): void;
  newCategory(): void;
  newTag(ids: string[]): void;
  askFollowUp(threadId: string): void;
  snooze(ids: string[]): void;
  block(name: string, address: string): void;
  checkForMail(): void;
}

export function threadMenuActions(box: Mailbox, host: Omit<ThreadMenuHost, "canModify" | "canSend" | "narrow">): ThreadMenuActions {
  return {
    moveToInbox: (ids, from) => moveThreadsToInbox(box, ids, from),
    openFullView: host.openFullView,
    reply: host.reply,
    categorize: (ids, category) => categorizeThreads(box, ids, category),
    newCategory: host.newCategory,
    mark: (id, read) => markThread(box, id, read),
    tag: (ids, name) => tagThreads(box, ids, name),
    untag: (ids, tagId) => untagThreads(box, ids, tagId),
    newTag: host.newTag,
    move: (ids, folderId, accountId) => moveThreads(box, ids, folderId, accountId),
    unsnooze: (ids) => unsnoozeThreads(box, ids, host.checkForMail),
    star: (ids, on) => starThreads(box, ids, on),
    pin: (ids, on) => pinThreads(box, ids, on),
    mute: (ids, on) => muteThreads(box, ids, on),
    cancelFollowUp: (id) => clearFollowUp(box, id),
    askFollowUp: host.askFollowUp,
    snooze: host.snooze,
    archiveAt: (index) => archiveThreadAt(box, index),
    trashAt: (index) => trashThreadAt(box, index),
    spam: (ids) => spamThreads(box, ids),
    applyRules: (ids) => applyRules(box, ids),
    search: (text) => runSearch(box, text),
    block: host.block,
  };
}

export function useThreadMenu(box: Mailbox, host: ThreadMenuHost) {
  const [menu, setMenu] = useState<ThreadMenuState | null>(null);
  const hostRef = useRef(host);
  hostRef.current = host;

  const openThreadMenu = useCallback((event: MouseEvent, thread: ThreadSummary) => {
    event.preventDefault();
    const { canModify, canSend } = hostRef.current;
    if (!canModify && !canSend) return;
    const { clientX: x, clientY: y } = event;
    setMenu({ x, y, threadId: thread.id, subject: thread.subject ?? "", unread: thread.unread === 1, tagsOnly: false });
  }, []);

  // Under the button, at its left edge, 4 px below it.
  const openTagMenu = useCallback((event: MouseEvent, thread: ThreadSummary) => {
    const rect = (event.currentTarget as HTMLElement).getBoundingClientRect();
    setMenu({ x: rect.left, y: rect.bottom + 4, threadId: thread.id, subject: thread.subject ?? "", unread: thread.unread === 1, tagsOnly: true });
  }, []);

  const close = useCallback(() => setMenu(null), []);

  const list = useStore(box.list);
  const places = useStore(box.places);
  const items = useMemo<ContextMenuItem[]>(() => {
    if (!menu) return [];
    const index = list.shown.findIndex((t) => t.id === menu.threadId);
    const thread = list.shown[index] ?? list.loadedList?.find((t) => t.id === menu.threadId);
    if (!thread) return [];
    const h = hostRef.current;
    const actions = threadMenuActions(box, h);
    if (menu.tagsOnly) return tagItems(thread, places.tags, actions);
    return threadMenuItems({
      // The read item follows the state the menu opened with.
      thread: { ...thread, unread: menu.unread ? 1 : 0 },
      index,
      view: list.view,
      canModify: h.canModify,
      canSend: h.canSend,
      narrow: h.narrow,
      aiSort: places.ai.sort,
      categories: places.categories,
      folders: places.folders,
      tags: places.tags,
      actions,
    });
  }, [box, menu, list, places]);

  return { menu, items, openThreadMenu, openTagMenu, close };
}
