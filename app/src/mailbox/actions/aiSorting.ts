// AI sorting from the list: new mail sorted into the views, and the offer to
// sort older mail again with its phases (offer, running, done or failed).
import { errorText } from "../../core/shell";
import { estimateResort, triageMail } from "../api";
import { refreshInbox } from "../loading";
import type { Mailbox } from "../model/Mailbox";

const sortingOn = (box: Mailbox) => box.places.getState().ai.sort;

// Only while sorting is on; failures are silent.
export function triageNewMail(box: Mailbox): void {
  if (!sortingOn(box)) return;
  box.answer(
    triageMail(),
    ({ annotated }) => {
      if (annotated > 0) void refreshInbox(box);
    },
    () => {},
  );
}

// After a new category (its view), or from the palette (no view).
export function offerResort(box: Mailbox, view?: { id: string; name: string }): void {
  if (!sortingOn(box)) return;
  box.answer(
    estimateResort(),
    (estimate) => {
      if (estimate.threads > 0) box.resortOffer.set({ phase: "offer", view, estimate });
    },
    (err) => box.notices.showError(errorText(err)),
  );
}

export function runResort(box: Mailbox, choice: "recent" | "all"): void {
  const state = box.resortOffer.getState();
  if (state?.phase !== "offer") return;
  const { view, estimate: whole } = state;
  const part = choice === "recent" ? whole.recent : undefined;
  const estimate = part ?? whole;
  const running = { phase: "running" as const, view, estimate };
  box.resortOffer.set(running);
  // A closed or replaced offer takes no later answer.
  const still = () => box.resortOffer.getState() === running;
  box.answer(
    triageMail({ resort: true, view: view?.id, since: part?.since }),
    ({ annotated, inView }) => {
      void refreshInbox(box).then(() => {
        if (still()) box.resortOffer.set({ phase: "done", view, estimate, sorted: annotated, inView });
      });
    },
    (err) => {
      if (still()) box.resortOffer.set({ phase: "failed", view, estimate, message: errorText(err) });
    },
  );
}

export function closeResortOffer(box: Mailbox): void {
  box.resortOffer.set(null);
}
