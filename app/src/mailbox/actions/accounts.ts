// Signing in from the mailbox screen: Reconnect when the account lacks a
// right, and the add-account dialog's callbacks. After an account is added
// the screen reads the accounts and folders again and fetches mail.
import { errorText } from "../../core/shell";
import { signInWithGoogle, signInWithMicrosoft } from "../../settings/signIn";
import { addIcloud, addImap, openIcloudPasswordPage, readAccounts, suggestImapSettings, type ImapSettings } from "../api";
import type { Mailbox } from "../model/Mailbox";
import { loadFolders, loadTags, takeAccounts } from "../placesLoading";

// What a new account asks of the screen besides its lists: the full fetch.
export interface AccountsHost {
  fullSync: () => Promise<void>;
}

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

// Accounts, folders and mail again, without making the dialog wait; only the fetch reports a failure.
function afterAdding(box: Mailbox, host: AccountsHost, tags = false): void {
  box.answer(readAccounts(), (status) => takeAccounts(box, status.accounts ?? []), () => {});
  loadFolders(box);
  if (tags) loadTags(box);
  void host.fullSync();
}

export function addGmailAccount(box: Mailbox, host: AccountsHost, adding: (on: boolean) => void): Promise<void> {
  const life = box.currentLife();
  adding(true);
  box.notices.showError(null);
  return signInWithGoogle()
    .then(
      (completed) => {
        if (completed && box.alive(life)) afterAdding(box, host, true);
      },
      (err: unknown) => {
        if (box.alive(life)) box.notices.showError(errorText(err));
      },
    )
    .finally(() => adding(false));
}

// Rejections go back to the dialog, which shows them.
export async function addIcloudAccount(box: Mailbox, host: AccountsHost, email: string, password: string): Promise<void> {
  await addIcloud(email, password);
  afterAdding(box, host);
}

export async function addImapAccount(
  box: Mailbox,
  host: AccountsHost,
  settings: ImapSettings & { email: string; password: string; user?: string },
): Promise<void> {
  await addImap(settings);
  afterAdding(box, host);
}

export async function addMicrosoftAccount(box: Mailbox, host: AccountsHost, onSignedIn?: () => void): Promise<void> {
  await signInWithMicrosoft(onSignedIn);
  afterAdding(box, host);
}

export function openApplePasswordPage(): void {
  openIcloudPasswordPage().catch(() => {});
}

export const suggestImap = (email: string) => suggestImapSettings(email);
