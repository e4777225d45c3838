// One mounted screen's model from mount to unmount: the requests at mount,
// the stored switches and page events it follows, and synchronisation.
import { useEffect, useState } from "react";
import { accountFilterStore, unreadOnlyStore, viewsUnreadOnlyStore } from "../core/preferences";
import { errorText } from "../core/shell";
import { translatedEvent, type TranslatedNotice } from "../reader/translation";
import { commitThreads, tellShellUnread, updateThreads } from "./commitThreads";
import { loadFolderCounts, refreshFolderCounts } from "./countsLoading";
import { attachmentsOnly, currentFilterFlags, subscribeAttachmentsOnly } from "./filters";
import { triageNewMail } from "./actions/aiSorting";
import { loadFollowUps } from "./actions/followUps";
import { heldRemovalIds, listenForHeldRemovals } from "./actions/heldRemovals";
import { dropRemoved, flushPendingRemoval, unhide } from "./actions/removal";
import { afterAttachmentsChange, loadInbox, loadSnoozed, reloadView } from "./loading";
import { patchThread } from "./model/listState";
import { Mailbox, type MailboxOptions } from "./model/Mailbox";
import { loadAiSwitches, loadCategories, loadFolders, loadSmartFolders, loadTags, reloadAccounts } from "./placesLoading";
import { MailboxSync } from "./sync";
import { isArrivals } from "./views";

// At mount: the lists of the screen and the first inbox list. Returns the
// function that ends it all at unmount.
export function startMailbox(box: Mailbox, sync: MailboxSync): () => void {
  box.begin(heldRemovalIds());
  const onFlags = () => commitThreads(box, { list: { flags: currentFilterFlags() } });
  let attachments = attachmentsOnly();
  const onAttachments = () => {
    onFlags();
    if (attachments !== attachmentsOnly()) {
      attachments = attachmentsOnly();
      afterAttachmentsChange(box);
    }
  };
  const onTranslated = (event: Event) => {
    // The reader's translated preview of the open thread.
    const detail = (event as CustomEvent<TranslatedNotice>).detail;
    const id = box.selection.getState().openId;
    if (!id || !detail) return;
    const translation = { from: detail.from, text: detail.text };
    const hint = box.selection.getState().selected;
    updateThreads(box, (list) => patchThread(list, id, { translation }, hint) ?? list);
  };
  window.addEventListener(translatedEvent, onTranslated);
  // A page the user no longer sees sends its pending removal at once.
  const onVisibility = () => {
    if (document.visibilityState === "hidden") flushPendingRemoval(box);
  };
  const onPageHide = () => flushPendingRemoval(box);
  document.addEventListener("visibilitychange", onVisibility);
  window.addEventListener("pagehide", onPageHide);
  const stops = [
    () => window.removeEventListener(translatedEvent, onTranslated),
    () => document.removeEventListener("visibilitychange", onVisibility),
    () => window.removeEventListener("pagehide", onPageHide),
    listenForHeldRemovals({
      sent: (ids) => {
        refreshFolderCounts(box);
        dropRemoved(box, ids);
      },
      failed: (ids, message) => {
        unhide(box, ids);
        reloadView(box);
        box.notices.showError(message);
      },
    }),
    followArrivals(box),
    triageOnce(box),
    unreadOnlyStore.subscribe(onFlags),
    viewsUnreadOnlyStore.subscribe(onFlags),
    accountFilterStore.subscribe(onFlags),
    subscribeAttachmentsOnly(onAttachments),
  ];
  loadAiSwitches(box);
  loadFolders(box);
  // Asked for ahead of the inbox list, so that its answer does not land
  // between the list's reply and the rows' first frame.
  void loadFolderCounts(box);
  loadCategories(box);
  loadSmartFolders(box);
  loadTags(box);
  void loadSnoozed(box);
  reloadAccounts(box);
  box.answer(
    loadInbox(box),
    (list) => {
      if (list.length === 0) void sync.fullSync();
    },
    (err) => box.notices.showError(errorText(err)),
  );
  sync.start();
  // The shell hears the count once at mount, even before the first list.
  box.shellUnread = null;
  tellShellUnread(box, 0);
  return () => {
    // Sent as the screen goes; its answer reaches whichever screen shows next.
    flushPendingRemoval(box, true);
    box.end();
    sync.stop();
    for (const stop of stops) stop();
  };
}

// The fired follow-ups are read whenever Arrivals is entered or its list changes.
function followArrivals(box: Mailbox): () => void {
  let last = box.list.getState();
  return box.list.subscribe(() => {
    const now = box.list.getState();
    const before = last;
    last = now;
    if (!isArrivals(now.view)) return;
    if (now.view !== before.view || now.loadedList !== before.loadedList) loadFollowUps(box);
  });
}

// New mail is sorted once in the screen's life, when sorting is on and the first list is there.
function triageOnce(box: Mailbox): () => void {
  let done = false;
  const check = () => {
    if (done || !box.places.getState().ai.sort || box.list.getState().loadedList === null) return;
    done = true;
    triageNewMail(box);
  };
  const stops = [box.list.subscribe(check), box.places.subscribe(check)];
  return () => stops.forEach((stop) => stop());
}

// The model of one mounted screen, started at mount and ended at unmount.
export function useMailbox(options: MailboxOptions): { box: Mailbox; sync: MailboxSync } {
  const [model] = useState(() => {
    const box = new Mailbox(options);
    return { box, sync: new MailboxSync(box) };
  });
  model.box.canModify = options.canModify;
  model.box.canSend = options.canSend;
  useEffect(() => startMailbox(model.box, model.sync), [model]);
  return model;
}
