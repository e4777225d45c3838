// The reader in its pane, for the open thread: a new reader for each thread,
// loaded on first use, given what the screen knows of the thread and the
// actions the account may take on it.
import { memo, Suspense, useDeferredValue, useMemo } from "react";
import type { InvitationInfo } from "../../calendar/invitation";
import { tagThreads, untagThreads } from "../actions/filing";
import { markThread, starThreads } from "../actions/marks";
import { archiveThreadAt, trashThreadAt } from "../actions/removal";
import type { Tag, ThreadSummary } from "../api";
import { ReaderLazy } from "../lazyParts";
import type { Mailbox } from "../model/Mailbox";
import { runSearch } from "../searchBox";
import { select } from "../selecting";

export interface ReaderPaneProps {
  box: Mailbox;
  thread: ThreadSummary;
  canModify: boolean;
  canSend: boolean;
  // The Spam view: remote pictures stay blocked until asked for.
  inSpam: boolean;
  // The Trash view offers no "Delete".
  inTrash: boolean;
  allTags: readonly Tag[];
  // The accounts' addresses in lower case.
  selfEmails: ReadonlySet<string>;
  canTranslate: boolean;
  // Each new non-zero value asks the reader to translate.
  translateTick: number;
  // Narrow windows: the back control clears the selection.
  onBack?: () => void;
  // Wide windows: the full-view toggle.
  fullView?: boolean;
  onToggleFullView?: () => void;
  onInvite: (invite: InvitationInfo | null) => void;
  // Asks before blocking the sender.
  onBlockSender: (name: string, address: string) => void;
  // A reply, reply all or forward of one message, or that message sent again.
  onAnswer: (mode: "reply" | "replyAll" | "forward", threadId: string, messageId: string) => void;
  onSendAgain: (threadId: string, messageId: string) => void;
  onComposeTo: (to: string) => void;
  // Raised after each send; the reader reads its thread again.
  sendCounter: number;
}

// The reader's sender search: the sender in double quotes when it holds white space.
export function senderSearch(sender: string): string {
  return `from:${/\s/.test(sender) ? `"${sender}"` : sender}`;
}

export const ReaderPane = memo(function ReaderPane(props: ReaderPaneProps) {
  const { box, canModify, canSend, inSpam, inTrash, allTags, selfEmails, canTranslate, translateTick } = props;
  const { onBack, fullView, onToggleFullView, onInvite, onAnswer, onSendAgain, onComposeTo, sendCounter, onBlockSender } = props;
  // The list paints the new selection first; the reader follows.
  const reading = useDeferredValue(props.thread);
  // One element while its inputs stay, so the reader is left alone while only the list moves.
  return useMemo(() => {
    const id = reading.id;
    const starred = reading.starred === 1;
    // The thread's row now, wherever the list has moved it.
    const at = () => box.list.getState().shown.findIndex((t) => t.id === id);
    const onRow = (act: (index: number) => void) => () => {
      const index = at();
      if (index >= 0) act(index);
    };
    const answerAs = (mode: "reply" | "replyAll" | "forward") => (messageId: string) => onAnswer(mode, id, messageId);
    return (
      <Suspense fallback={<p className="p-6 text-sm text-muted">Loading…</p>}>
        <ReaderLazy
          key={id}
          threadId={id}
          refreshKey={`${reading.message_count ?? 0}:${reading.last_message_at ?? 0}:${sendCounter}`}
          onInvite={onInvite}
          onBack={onBack}
          fullView={fullView}
          onToggleFullView={onToggleFullView}
          tags={reading.labels ?? []}
          allTags={[...allTags]}
          onArchive={canModify ? onRow((index) => archiveThreadAt(box, index)) : undefined}
          onTrash={canModify && !inTrash ? onRow((index) => trashThreadAt(box, index)) : undefined}
          blockRemoteImages={inSpam}
          starred={starred}
          onStar={canModify ? () => starThreads(box, [id], !starred) : undefined}
          onAddTag={canModify ? (name: string) => tagThreads(box, [id], name) : undefined}
          onUntag={canModify ? (tagId: string) => untagThreads(box, [id], tagId) : undefined}
          onBlockSender={onBlockSender}
          onMarkUnread={
            canModify
              ? () => {
                  markThread(box, id, false);
                  select(box, -1);
                }
              : undefined
          }
          onReply={canSend ? answerAs("reply") : undefined}
          onReplyAll={canSend ? answerAs("replyAll") : undefined}
          onForward={canSend ? answerAs("forward") : undefined}
          onSendAgain={canSend ? (messageId: string) => onSendAgain(id, messageId) : undefined}
          selfEmails={selfEmails}
          onComposeTo={canSend ? onComposeTo : undefined}
          onSearchFrom={(sender: string) => runSearch(box, senderSearch(sender))}
          canTranslate={canTranslate}
          translateTick={translateTick}
        />
      </Suspense>
    );
  }, [reading, box, canModify, canSend, inSpam, inTrash, allTags, selfEmails, canTranslate, translateTick, onBack, fullView, onToggleFullView, onInvite, onAnswer, onSendAgain, onComposeTo, sendCounter, onBlockSender]);
});
