// Reconnect, when an account lacks a right: the sign-in again, then the
// rights as the sidecar states them.
import { errorText } from "../../core/shell";
import { signInWithGoogle } from "../../settings/signIn";
import { readAccounts } from "../api";
import type { Mailbox } from "../model/Mailbox";
import { takeAccounts } from "../placesLoading";

// The sign-in again, then the rights as the sidecar now states them; the
// permission banner stays while either is still missing.
export function reconnect(box: Mailbox, grant: (rights: { canModify: boolean; canSend: boolean }) => void): void {
  const life = box.currentLife();
  signInWithGoogle()
    .then(async (completed) => {
      if (!completed || !box.alive(life)) return;
      const status = await readAccounts();
      if (!box.alive(life)) return;
      if (status.accounts) takeAccounts(box, status.accounts);
      grant({ canModify: !!status.canModify, canSend: !!status.canSend });
      box.notices.showError(null);
    })
    .catch((err: unknown) => {
      if (box.alive(life)) box.notices.showError(errorText(err));
    });
}
