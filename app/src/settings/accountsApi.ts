// The sidecar methods of signing in and adding accounts, with their types.
import { sidecar } from "../core/sidecar";

// The servers of an address, as `auth.imapSettings` answers and `auth.imap` takes them.
export interface ImapSettings {
  // True when the servers of the address's provider are known; false when guessed from the address.
  known: boolean;
  note?: string;
  imapHost: string;
  imapPort: number;
  smtpHost: string;
  smtpPort: number;
}

export interface ImapRequest extends ImapSettings {
  email: string;
  password: string;
  user?: string;
}

export const startGoogleSignIn = () => sidecar.call<unknown>("auth.start");
export const googleSignInLink = () => sidecar.call<{ url: string }>("auth.googleLink");
export const cancelGoogleSignIn = () => sidecar.call<unknown>("auth.googleCancel");
export const startMicrosoftSignIn = () => sidecar.call<{ ticket: string }>("auth.microsoft");
export const finishMicrosoftSignIn = (ticket: string) => sidecar.call<unknown>("auth.microsoftFinish", { ticket });
export const openApplePasswordPage = () => sidecar.call<unknown>("auth.icloudPasswordPage");
export const addIcloud = (email: string, password: string) => sidecar.call<unknown>("auth.icloud", { email, password });
export const suggestImapSettings = (email: string) => sidecar.call<ImapSettings>("auth.imapSettings", { email });
export const addImap = (request: ImapRequest) => sidecar.call<unknown>("auth.imap", { ...request });
