// The host side of the screen's one composer: what opens it and with what,
// its sizes, the draft a close keeps, and sending after a countdown whose
// Undo brings the composer back. No typed mail is lost: a send or draft save
// that fails comes back in a composer with the reason, and what is open or
// counting when the screen goes away comes back once it is there again.
import type { OutgoingMail, ComposerSnapshot } from "../../composer/Composer";
import { quoteImagesStore } from "../../core/preferences";
import type { PromptConfig } from "../../core/PromptDialog";
import { errorText } from "../../core/shell";
import {
  composeAgain,
  composeDraft,
  deleteDraft,
  openStoredDraft,
  saveDraft,
  sendOutgoing,
  type ComposeDraftAnswer,
} from "../api";
import { reloadView } from "../loading";
import type { Mailbox } from "../model/Mailbox";
import { toastMs } from "../model/notices";
import { Store } from "../model/store";
import { isDraftsView } from "../views";
import {
  comebackOf,
  composerAfterThreadOpened,
  composerAfterViewChange,
  countdownLabel,
  dockedComposer,
  draftSaveOf,
  draftUnchanged,
  keepsOpen,
  minimisedComposer,
  openedComposer,
  placedComposer,
  restoredComposer,
  sendCallOf,
  sendDelaySeconds,
  type ComposeRequest,
  type ComposerMode,
  type ComposerWindow,
  type DragZone,
  type DraftSave,
  type SendCall,
  type SendCountdown,
} from "./composerWindow";

export interface ComposerHostState {
  window: ComposerWindow | null;
  countdown: SendCountdown | null;
  // Raised after each successful send; the open reader reads its thread again.
  sendCounter: number;
}

// A draft save waiting, with the composer it comes back in should it fail.
interface KeptSave {
  save: DraftSave;
  comeback: ComposeRequest;
}

// Kept for the whole page, across screens: composers to bring back (one at a
// time, once no composer is open) and draft saves to run once connected.
export interface KeptCompose {
  comebacks: readonly ComposeRequest[];
  saves: readonly KeptSave[];
}

export const keptCompose = new Store<KeptCompose>({ comebacks: [], saves: [] });

export interface ComposerHostEnv {
  narrow: () => boolean;
  threadOpen: () => boolean;
  // Asks the user a yes/no question (the screen's prompt dialog).
  ask: (config: PromptConfig) => void;
}

const tickMs = 1000;

export const notSentText = "Not sent: ";
export const draftNotSavedText = "Draft not saved: ";
// A send cut off by a dropped connection may have reached the server.
export const cutOffSendText =
  "Not sent: the connection to the mail engine dropped while sending, so it may have gone out. Look in Sent before sending it again.";

function sendFailureText(err: unknown): string {
  const text = errorText(err);
  return text === "sidecar disconnected" ? cutOffSendText : notSentText + text;
}

function draftsShown(box: Mailbox): boolean {
  return isDraftsView(box.list.getState().view);
}

export class ComposerHost {
  readonly store = new Store<ComposerHostState>({ window: null, countdown: null, sendCounter: 0 });
  // The open composer's snapshot function, kept there by the composer.
  readonly snapshotRef: { current: ComposerSnapshot | null } = { current: null };
  // The open composer's content as it was first shown, for "unchanged".
  private first: { openId: number; mail: OutgoingMail | null } | null = null;
  private sending: { call: SendCall; reopen: ComposeRequest; timer: ReturnType<typeof setInterval> } | null = null;
  private waitingSave: (KeptSave & { timer: ReturnType<typeof setTimeout> }) | null = null;
  private alive = false;
  private stopKept: (() => void) | null = null;
  private readonly onUnload = () => this.unload();

  constructor(
    private readonly box: Mailbox,
    private readonly env: ComposerHostEnv,
  ) {}

  get window(): ComposerWindow | null {
    return this.store.getState().window;
  }

  private setWindow(window: ComposerWindow | null): void {
    this.store.patch({ window });
  }

  // ---------------------------------------------------------------- life

  // The screen is there (connected): saves kept from before run, and a kept composer comes back.
  start(): void {
    this.alive = true;
    window.addEventListener("beforeunload", this.onUnload);
    const { saves } = keptCompose.getState();
    if (saves.length > 0) {
      keptCompose.patch({ saves: [] });
      for (const kept of saves) this.runSave(kept);
    }
    this.stopKept = keptCompose.subscribe(() => this.nextComeback());
    this.nextComeback();
  }

  // The screen goes: what is open, counting or waiting is kept for the next one.
  end(): void {
    if (!this.alive) return;
    this.alive = false;
    window.removeEventListener("beforeunload", this.onUnload);
    this.stopKept?.();
    this.stopKept = null;
    const comebacks: ComposeRequest[] = [];
    const w = this.window;
    const snapshot = w ? this.snapshot() : null;
    if (w && snapshot) comebacks.push(comebackOf(w, snapshot));
    if (this.sending) {
      clearInterval(this.sending.timer);
      comebacks.push(this.sending.reopen);
      this.sending = null;
    }
    const saves: KeptSave[] = [];
    if (this.waitingSave) {
      clearTimeout(this.waitingSave.timer);
      saves.push({ save: this.waitingSave.save, comeback: this.waitingSave.comeback });
      this.waitingSave = null;
    }
    this.store.set({ window: null, countdown: null, sendCounter: this.store.getState().sendCounter });
    const kept = keptCompose.getState();
    if (comebacks.length > 0 || saves.length > 0) {
      keptCompose.set({ comebacks: [...comebacks, ...kept.comebacks], saves: [...kept.saves, ...saves] });
    }
  }

  // The page unloads: the waiting save and the open composer are saved now.
  private unload(): void {
    this.flushDraftSave();
    const w = this.window;
    if (!w || w.mode === "forward" || w.mode === "again") return;
    const snapshot = this.snapshot();
    if (!snapshot || (w.draft && draftUnchanged(this.firstOf(w), snapshot))) return;
    saveDraft(draftSaveOf(w, snapshot).params).catch(() => {});
  }

  private snapshot(): OutgoingMail | null {
    try {
      return this.snapshotRef.current?.() ?? null;
    } catch {
      return null;
    }
  }

  private firstOf(w: ComposerWindow): OutgoingMail | null {
    return this.first && this.first.openId === w.openId ? this.first.mail : null;
  }

  // The composer reports what it started with.
  opened(openId: number, first: OutgoingMail | null): void {
    if (this.window?.openId === openId) this.first = { openId, mail: first };
  }

  // A message to bring back in a composer, now or once the open one closes.
  private comeBack(request: ComposeRequest): void {
    keptCompose.patch({ comebacks: [...keptCompose.getState().comebacks, request] });
  }

  private nextComeback(): void {
    if (!this.alive || this.window) return;
    const [next, ...rest] = keptCompose.getState().comebacks;
    if (!next) return;
    // Shown first: the store's listeners call back here and must find it open.
    this.show(next);
    keptCompose.patch({ comebacks: rest });
  }

  // ---------------------------------------------------------------- opening

  private show(request: ComposeRequest): void {
    this.snapshotRef.current = null;
    this.first = null;
    this.setWindow(openedComposer(this.window, request));
  }

  // A forward or a message sent again is never kept as a draft: dropping one
  // that holds something is asked first.
  private askToDrop(then: () => void): boolean {
    const w = this.window;
    if (!w || (w.mode !== "forward" && w.mode !== "again") || !this.snapshot()) return false;
    const what = w.mode === "forward" ? "forward" : "message";
    this.env.ask({
      title: `Discard this ${what}?`,
      description: `A ${w.mode === "forward" ? "forward" : "message sent again"} is not kept in Drafts.`,
      confirmLabel: "Discard",
      danger: true,
      onConfirm: () => {
        if (this.window === w) then();
      },
    });
    return true;
  }

  openComposer(request: ComposeRequest): void {
    if (!this.alive) return;
    if (keepsOpen(this.window, request)) return;
    const replace = () => {
      this.saveDraftOnClose();
      this.show(request);
    };
    if (!this.askToDrop(() => this.show(request))) replace();
  }

  openReplyComposer(mode: Exclude<ComposerMode, "new" | "again">, threadId: string, messageId?: string, asAttachment = false): void {
    const request = composeDraft({
      threadId,
      messageId,
      mode,
      withImages: quoteImagesStore.get(),
      asAttachment: asAttachment || undefined,
    });
    this.box.answer(
      Promise.all([request, import("../../reader/quoting")]),
      ([answer, quoting]) => this.openComposer(this.replyRequest(mode, threadId, messageId, answer, quoting.quotableHtml)),
      (err) => this.box.notices.showError(errorText(err)),
    );
  }

  private replyRequest(
    mode: ComposerMode,
    threadId: string,
    messageId: string | undefined,
    a: ComposeDraftAnswer,
    quotable: (attribution: string, html: string) => string | null,
  ): ComposeRequest {
    const rich = a.quotedRich ? quotable(a.quotedRich.attribution, a.quotedRich.html) : null;
    return {
      mode,
      threadId,
      messageId: a.messageId ?? messageId,
      initial: {
        accountId: a.accountId,
        to: a.to,
        cc: a.cc,
        bcc: a.bcc,
        subject: a.subject,
        quotedHtml: rich || a.quotedHtml,
        quotedText: a.quotedText,
        attachments: a.attachments,
      },
      replyHeaders: { inReplyTo: a.inReplyTo, references: a.references },
    };
  }

  openSendAgain(threadId: string, messageId?: string): void {
    this.box.answer(
      composeAgain(threadId, messageId),
      (a) =>
        this.openComposer({
          mode: "again",
          threadId,
          messageId: a.messageId ?? messageId,
          initial: { accountId: a.accountId, to: a.to, cc: a.cc, bcc: a.bcc, subject: a.subject, body: a.body, html: a.html, attachments: a.attachments },
        }),
      (err) => this.box.notices.showError(errorText(err)),
    );
  }

  openDraft(threadId: string): void {
    this.box.answer(
      openStoredDraft(threadId),
      (d) =>
        this.openComposer({
          mode: "new",
          initial: { accountId: d.accountId, to: d.to, cc: d.cc, bcc: d.bcc, subject: d.subject, body: d.body, html: d.html, attachments: d.attachments },
          draft: { messageId: d.messageId, accountId: d.accountId, threadId: d.threadId, inReplyTo: d.inReplyTo, references: d.references },
        }),
      (err) => this.box.notices.showError(errorText(err)),
    );
  }

  // ---------------------------------------------------------------- closing

  private removeWindow(): void {
    this.snapshotRef.current = null;
    this.first = null;
    this.setWindow(null);
    this.nextComeback();
  }

  // The close button, the minimised bar's close and Escape: a draft is kept.
  closeComposer(): void {
    if (!this.window) return;
    if (this.askToDrop(() => this.removeWindow())) return;
    this.saveDraftOnClose();
    this.removeWindow();
  }

  // "Cancel" of a forward or a message sent again: dropped, as it says.
  cancelComposer(): void {
    if (this.window) this.removeWindow();
  }

  saveDraftOnClose(): void {
    const w = this.window;
    if (!w || w.mode === "forward" || w.mode === "again") return;
    const snapshot = this.snapshot();
    if (!snapshot) return;
    if (w.draft && draftUnchanged(this.firstOf(w), snapshot)) return;
    this.flushDraftSave();
    const save = draftSaveOf(w, snapshot);
    const waiting = { save, comeback: comebackOf(w, snapshot), timer: setTimeout(() => this.flushDraftSave(), toastMs) };
    this.waitingSave = waiting;
    const text =
      save.leftOut.length > 0 ? `Saved to Drafts without ${save.leftOut.join(", ")} (not yet shared)` : "Saved to Drafts";
    this.box.notices.showToast({ text, action: { label: "Discard", run: () => this.discardSaved(waiting, w) } });
  }

  // "Discard" on the "Saved to Drafts" toast.
  private discardSaved(waiting: KeptSave & { timer: ReturnType<typeof setTimeout> }, w: ComposerWindow): void {
    if (this.waitingSave === waiting) {
      clearTimeout(waiting.timer);
      this.waitingSave = null;
    }
    this.box.notices.showToast("Draft discarded");
    if (w.draft) this.deleteStoredDraft(w.draft, false);
  }

  private deleteStoredDraft(draft: { messageId: string; accountId: number }, toast: boolean): void {
    this.box.answer(
      deleteDraft(draft.messageId, draft.accountId),
      () => {
        if (toast) this.box.notices.showToast("Draft discarded");
        reloadView(this.box);
      },
      (err) => this.box.notices.showError(errorText(err)),
    );
  }

  flushDraftSave(): void {
    const waiting = this.waitingSave;
    if (!waiting) return;
    clearTimeout(waiting.timer);
    this.waitingSave = null;
    this.runSave(waiting);
  }

  private runSave(kept: KeptSave): void {
    const life = this.box.currentLife();
    saveDraft(kept.save.params).then(
      () => {
        if (this.alive && this.box.alive(life) && draftsShown(this.box)) reloadView(this.box);
      },
      (err: unknown) => this.comeBack({ ...kept.comeback, notice: draftNotSavedText + errorText(err) }),
    );
  }

  // The composer's discard: no draft; a stored one it edited is deleted.
  discardComposer(): void {
    const w = this.window;
    if (!w) return;
    this.removeWindow();
    if (w.draft) this.deleteStoredDraft(w.draft, true);
  }

  // ---------------------------------------------------------------- sizes

  private title(): string | undefined {
    return this.snapshot()?.subject.trim() || undefined;
  }

  minimiseComposer(): void {
    const w = this.window;
    if (w) this.setWindow(minimisedComposer(w, this.title()));
  }

  restoreComposer(): void {
    const w = this.window;
    if (w) this.setWindow(restoredComposer(w, this.env.narrow()));
  }

  dockComposer(): void {
    const w = this.window;
    if (w) this.setWindow(dockedComposer(w, this.env.threadOpen()));
  }

  placeComposer(zone: DragZone): void {
    const w = this.window;
    if (w) this.setWindow(placedComposer(w, zone, this.env.threadOpen(), this.title()));
  }

  viewChanged(): void {
    const w = this.window;
    if (!w) return;
    const next = composerAfterViewChange(w, this.env.narrow());
    this.setWindow(next.size === "min" && w.size !== "min" ? { ...next, minTitle: this.title() } : next);
  }

  threadOpened(): void {
    const w = this.window;
    if (w) this.setWindow(composerAfterThreadOpened(w, this.title()));
  }

  // ---------------------------------------------------------------- sending

  sendWithCountdown(mail: OutgoingMail): void {
    const w = this.window;
    if (!w) return;
    this.removeWindow();
    this.sendNow();
    const call = sendCallOf(w, mail);
    const reopen = comebackOf(w, mail);
    const timer = setInterval(() => this.tick(), tickMs);
    this.sending = { call, reopen, timer };
    this.store.patch({ countdown: { label: countdownLabel(w.mode), seconds: sendDelaySeconds } });
  }

  private tick(): void {
    const countdown = this.store.getState().countdown;
    if (!countdown || !this.sending) return;
    if (countdown.seconds > 1) {
      this.store.patch({ countdown: { ...countdown, seconds: countdown.seconds - 1 } });
      return;
    }
    this.sendNow();
  }

  // The message still counting goes out at once.
  sendNow(): void {
    const pending = this.sending;
    if (!pending) return;
    clearInterval(pending.timer);
    this.sending = null;
    this.store.patch({ countdown: null });
    this.makeCall(pending.call, pending.reopen);
  }

  private makeCall(call: SendCall, reopen: ComposeRequest): void {
    const life = this.box.currentLife();
    sendOutgoing(call.method, call.params).then(
      () => {
        if (!this.alive || !this.box.alive(life)) return;
        this.store.patch({ sendCounter: this.store.getState().sendCounter + 1 });
        reloadView(this.box);
      },
      (err: unknown) => this.comeBack({ ...reopen, notice: sendFailureText(err) }),
    );
  }

  undoSend(): void {
    const pending = this.sending;
    if (!pending) return;
    clearInterval(pending.timer);
    this.sending = null;
    this.store.patch({ countdown: null });
    this.openComposer(pending.reopen);
  }
}

// ---------------------------------------------------------------- callers

// The mounted screen's host, for callers that hold the screen's model (the
// thread menu, notice cards).
const hosts = new WeakMap<Mailbox, ComposerHost>();

export function registerComposerHost(box: Mailbox, host: ComposerHost): () => void {
  hosts.set(box, host);
  return () => {
    if (hosts.get(box) === host) hosts.delete(box);
  };
}

export function openComposer(box: Mailbox, request: ComposeRequest): void {
  hosts.get(box)?.openComposer(request);
}

// "Reply", "Reply all", "Forward" and "Forward as attachment" of a thread (its
// newest message) or of one message; only for an account that may send.
export function openReplyComposer(
  box: Mailbox,
  mode: "reply" | "replyAll" | "forward",
  threadId: string,
  messageId?: string,
  asAttachment = false,
): void {
  if (box.canSend) hosts.get(box)?.openReplyComposer(mode, threadId, messageId, asAttachment);
}

// "Send again" of the user's own message (the thread's newest, or one message).
export function openSendAgain(box: Mailbox, threadId: string, messageId?: string): void {
  if (box.canSend) hosts.get(box)?.openSendAgain(threadId, messageId);
}

// A notice answered by mail: a new message whose body is the notice's HTML.
export function replyToNotice(box: Mailbox, accountId: number, message: { to: string; subject: string; body: string }): void {
  openComposer(box, { mode: "new", initial: { accountId, to: message.to, subject: message.subject, html: message.body } });
}
