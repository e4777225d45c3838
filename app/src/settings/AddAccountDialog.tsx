// Adding an account: the address decides the way in (a Google or Microsoft
// sign-in in the browser, an iCloud app-specific password, or another
// provider's IMAP settings). The host does the sidecar work through its
// callbacks; the dialog shows their progress and their errors.
import { useState, type FormEvent } from "react";
import { DialogTitle } from "@headlessui/react";
import { Overlay } from "../core/Overlay";
import { errorText } from "../core/shell";

export interface ImapSettings {
  known: boolean;
  note?: string;
  imapHost: string;
  imapPort: number;
  smtpHost: string;
  smtpPort: number;
}

export interface AddAccountDialogProps {
  onGmail: () => void;
  onApplePasswordPage: () => void;
  onIcloud: (email: string, password: string) => Promise<void>;
  suggestImap: (email: string) => Promise<ImapSettings>;
  onImap: (settings: ImapSettings & { email: string; password: string; user?: string }) => Promise<void>;
  onMicrosoft: (onSignedIn?: () => void) => Promise<void>;
  onClose: () => void;
}

export type Provider = "icloud" | "google" | "microsoft" | "ask";

const validAddress = /^[^@\s]+@[^@\s]+\.[^@\s]+$/;

export function providerForAddress(address: string): Provider {
  const domain = address.slice(address.lastIndexOf("@") + 1).trim().toLowerCase();
  if (["icloud.com", "me.com", "mac.com"].includes(domain)) return "icloud";
  if (["gmail.com", "googlemail.com"].includes(domain)) return "google";
  if (/^(outlook|hotmail|live|msn)\.[a-z]{2,3}(\.[a-z]{2})?$/.test(domain)) return "microsoft";
  return "ask";
}

const field = "w-full rounded-md border border-line bg-canvas px-2.5 py-1.5 text-sm text-ink";
const primary = "rounded-md bg-accent px-3 py-1.5 text-sm font-medium text-white disabled:opacity-50";

export default function AddAccountDialog(props: AddAccountDialogProps) {
  const [email, setEmail] = useState("");
  const [step, setStep] = useState<"email" | "icloud" | "other" | "microsoft">("email");
  const [password, setPassword] = useState("");
  const [user, setUser] = useState("");
  const [settings, setSettings] = useState<ImapSettings | null>(null);
  const [busy, setBusy] = useState(false);
  const [signedIn, setSignedIn] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const address = email.trim();

  const connect = (work: () => Promise<void>) => {
    setBusy(true);
    setError(null);
    work().then(
      () => props.onClose(),
      (err: unknown) => {
        setBusy(false);
        setError(errorText(err));
      },
    );
  };

  const submitEmail = (event: FormEvent) => {
    event.preventDefault();
    if (!validAddress.test(address)) return;
    const provider = providerForAddress(address);
    if (provider === "google") {
      props.onClose();
      props.onGmail();
    } else if (provider === "microsoft") {
      setStep("microsoft");
      connect(() => props.onMicrosoft(() => setSignedIn(true)));
    } else if (provider === "icloud") {
      setStep("icloud");
    } else {
      setStep("other");
      props.suggestImap(address).then(setSettings, () => setSettings({ known: false, imapHost: "", imapPort: 993, smtpHost: "", smtpPort: 465 }));
    }
  };

  const submitStep = (event: FormEvent) => {
    event.preventDefault();
    if (step === "icloud") connect(() => props.onIcloud(address, password.trim()));
    if (step === "other" && settings) {
      const trimmedUser = user.trim();
      connect(() => props.onImap({ ...settings, email: address, password, ...(trimmedUser ? { user: trimmedUser } : {}) }));
    }
  };

  const setPort = (key: "imapPort" | "smtpPort", value: string) =>
    setSettings((s) => (s ? { ...s, [key]: Number(value) || 0 } : s));

  return (
    <Overlay onClose={busy ? () => {} : props.onClose} label="Add an account" panelClassName="w-full max-w-sm rounded-xl border border-line bg-surface p-5 shadow-2xl">
      <DialogTitle className="mb-3 text-base font-medium text-ink">Add an account</DialogTitle>
      {step === "email" ? (
        <form className="flex flex-col gap-3" onSubmit={submitEmail}>
          <input aria-label="Email address" className={field} type="email" autoFocus value={email} onChange={(e) => setEmail(e.target.value)} placeholder="you@example.com" />
          <button type="submit" className={primary} disabled={!validAddress.test(address)}>
            Continue
          </button>
        </form>
      ) : step === "microsoft" ? (
        <p className="text-sm text-muted">
          {signedIn ? "Checking your mailbox. This can take up to a minute." : "Sign in with Microsoft in your browser."}
        </p>
      ) : (
        <form className="flex flex-col gap-3" onSubmit={submitStep}>
          <p className="text-sm text-ink">{address}</p>
          {step === "other" && settings?.note && <p className="text-xs text-muted">{settings.note}</p>}
          {step === "other" && (
            <input aria-label="User name (if not the address)" className={field} value={user} onChange={(e) => setUser(e.target.value)} />
          )}
          <input
            aria-label={step === "icloud" ? "App-specific password" : "Password"}
            className={field}
            type="password"
            value={password}
            onChange={(e) => setPassword(e.target.value)}
          />
          {step === "icloud" && (
            <button type="button" className="self-start text-xs text-muted underline" onClick={props.onApplePasswordPage}>
              Create one at Apple
            </button>
          )}
          {step === "other" && settings && (
            <div className="grid grid-cols-[1fr_5rem] gap-2">
              <input aria-label="Incoming server" className={field} value={settings.imapHost} onChange={(e) => setSettings({ ...settings, imapHost: e.target.value })} />
              <input aria-label="Incoming port" className={field} value={settings.imapPort} onChange={(e) => setPort("imapPort", e.target.value)} />
              <input aria-label="Outgoing server" className={field} value={settings.smtpHost} onChange={(e) => setSettings({ ...settings, smtpHost: e.target.value })} />
              <input aria-label="Outgoing port" className={field} value={settings.smtpPort} onChange={(e) => setPort("smtpPort", e.target.value)} />
            </div>
          )}
          <button type="submit" className={primary} disabled={busy || password === "" || (step === "other" && !settings)}>
            {busy ? "Connecting…" : "Connect"}
          </button>
        </form>
      )}
      {error && (
        <p role="alert" className="mt-3 text-sm text-danger">
          {error}
        </p>
      )}
    </Overlay>
  );
}
