// What the mailbox screen hands the add-account dialog: one callback per way
// in, each doing the sidecar work and, once an account is added, letting the
// screen read its accounts and fetch mail without the dialog waiting.
import { errorText } from "../core/shell";
import type { AddAccountDialogProps } from "./AddAccountDialog";
import { addIcloud, addImap, openApplePasswordPage, suggestImapSettings, type ImapRequest } from "./accountsApi";
import { signInWithGoogle, signInWithMicrosoft } from "./signIn";

export interface AddAccountScreen {
  showError(text: string | null): void;
  // Reads the accounts and folders again and fetches mail.
  accountsAdded(): void;
  // Told while a Google sign-in for a new account runs (Settings show it).
  setAddingAccount?(on: boolean): void;
}

export type AddAccountCallbacks = Omit<AddAccountDialogProps, "onClose">;

export function addAccountCallbacks(screen: AddAccountScreen): AddAccountCallbacks {
  const addGmailAccount = () => {
    screen.setAddingAccount?.(true);
    screen.showError(null);
    signInWithGoogle()
      .then(
        (signedIn) => {
          if (signedIn) screen.accountsAdded();
        },
        (err: unknown) => screen.showError(errorText(err)),
      )
      .finally(() => screen.setAddingAccount?.(false));
  };
  const addIcloudAccount = async (email: string, password: string) => {
    await addIcloud(email, password);
    screen.accountsAdded();
  };
  const addImapAccount = async (request: ImapRequest) => {
    await addImap(request);
    screen.accountsAdded();
  };
  const addMicrosoftAccount = async (onSignedIn: () => void) => {
    await signInWithMicrosoft(onSignedIn);
    screen.accountsAdded();
  };
  return {
    onGmail: addGmailAccount,
    onApplePasswordPage: () => void openApplePasswordPage().catch(() => {}),
    onIcloud: addIcloudAccount,
    suggestImap: suggestImapSettings,
    onImap: addImapAccount,
    onMicrosoft: addMicrosoftAccount,
  };
}
