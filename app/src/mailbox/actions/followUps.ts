// "Remind me if no reply": setting and clearing a follow-up on a thread, and
// the fired reminders that the strip in Arrivals lists.
import { errorText } from "../../core/shell";
import { clearReminder, listReminders, setReminder } from "../api";
import { updateThreads } from "../commitThreads";
import { patchThread } from "../model/listState";
import type { Mailbox } from "../model/Mailbox";
import { snoozeLabel } from "../snooze/snoozeTime";

// A failure leaves the earlier list.
export function loadFollowUps(box: Mailbox): void {
  box.answer(listReminders(), (list) => box.firedFollowUps.set(list.filter((r) => r.firedAt !== null)));
}

function setRemindAt(box: Mailbox, threadId: string, remindAt: number | null): void {
  updateThreads(box, (list) => patchThread(list, threadId, { remind_at: remindAt }) ?? list);
}

export function setFollowUp(box: Mailbox, threadId: string, dueAt: number): void {
  box.answer(
    setReminder(threadId, dueAt),
    () => {
      setRemindAt(box, threadId, dueAt);
      box.notices.showToast(`Reminding you ${snoozeLabel(dueAt, Date.now())} if no reply comes`);
    },
    (err) => box.notices.showError(errorText(err)),
  );
}

export function clearFollowUp(box: Mailbox, threadId: string): void {
  box.answer(
    clearReminder(threadId),
    () => {
      setRemindAt(box, threadId, null);
      box.firedFollowUps.set(box.firedFollowUps.getState().filter((r) => r.threadId !== threadId));
    },
    (err) => box.notices.showError(errorText(err)),
  );
}
