// The add-account form: an address first, then the provider's way in
// (Google or Microsoft in the browser, an app-specific password for iCloud,
// servers and a password for other mail). Its host does the sidecar work.
import { useEffect, useRef, useState, type FormEvent, type ReactNode } from "react";
import { ArrowRight, ArrowUpRight, Cloud, Loader2, Mail } from "lucide-react";
import { keyringName } from "../core/keymap";
import { errorText } from "../core/shell";
import type { ImapRequest, ImapSettings } from "./accountsApi";
import { exampleAddress, isFullAddress, providerForAddress } from "./providerForAddress";
import { GoogleMark, MicrosoftMark } from "./providerMarks";

export interface AddAccountFormProps {
  onGmail: () => void;
  onApplePasswordPage: () => void;
  onIcloud: (email: string, password: string) => Promise<unknown>;
  suggestImap: (email: string) => Promise<ImapSettings>;
  onImap: (request: ImapRequest) => Promise<unknown>;
  onMicrosoft: (onSignedIn: () => void) => Promise<unknown>;
  googleAvailable?: boolean;
  onDone: () => void;
  onBusy?: (busy: boolean) => void;
  title?: string;
  // Where the sidecar keeps passwords, when known; the form never claims more.
  secretStore?: string;
}

type Step = "email" | "ask" | "microsoft" | "icloud" | "other";

export const appleAccountHost = "account.apple.com";

const fieldClass =
  "w-full rounded-lg border border-line bg-canvas px-3 py-2 text-sm text-ink placeholder:text-muted focus:border-accent focus:outline-none";
const choiceClass =
  "flex items-center justify-center gap-2 rounded-lg border border-line px-3 py-2 text-sm font-medium text-ink hover:bg-hover";
const primaryClass =
  "rounded-lg bg-accent px-3.5 py-1.5 text-sm font-medium text-accent-ink disabled:cursor-not-allowed disabled:opacity-50";
const secondaryClass = "rounded-lg px-3 py-1.5 text-sm text-muted hover:text-ink disabled:opacity-50";

const portValue = (typed: string) => Number(typed.replace(/\D/g, "") || "0");

function ErrorLine({ error }: { error: string | null }) {
  if (!error) return null;
  return (
    <p role="alert" className="text-sm text-danger">
      {error}
    </p>
  );
}

function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="flex flex-col gap-1 text-xs font-medium text-muted">
      {label}
      {children}
    </label>
  );
}

// A server and its port: a wide field and a narrow one. The port keeps only
// the digits typed; an empty one is 0.
function ServerRow(props: {
  label: string;
  portName: string;
  host: string;
  port: number;
  onChange: (host: string, port: number) => void;
}) {
  const { label, portName, host, port, onChange } = props;
  return (
    <div className="flex gap-2">
      <div className="flex-1">
        <Field label={label}>
          <input className={fieldClass} value={host} onChange={(e) => onChange(e.target.value, port)} />
        </Field>
      </div>
      <div className="w-20">
        <Field label="Port">
          <input
            inputMode="numeric"
            aria-label={portName}
            className={fieldClass}
            value={port === 0 ? "" : String(port)}
            onChange={(e) => onChange(host, portValue(e.target.value))}
          />
        </Field>
      </div>
    </div>
  );
}

function keptText(secretStore: string | undefined): string {
  if (secretStore === "keyring") return ` Quillpost keeps it in ${keyringName}.`;
  if (secretStore === "memory") return " Quillpost keeps it until it quits.";
  return "";
}

export function AddAccountForm(props: AddAccountFormProps) {
  const { onGmail, onApplePasswordPage, onIcloud, suggestImap, onImap, onMicrosoft, onDone, onBusy, title } = props;
  const googleAvailable = props.googleAvailable ?? true;
  const [step, setStep] = useState<Step>("email");
  const [address, setAddress] = useState("");
  const [password, setPassword] = useState("");
  const [user, setUser] = useState("");
  const [settings, setSettings] = useState<ImapSettings | null>(null);
  const [editorOpen, setEditorOpen] = useState(false);
  const [busy, setBusy] = useState(false);
  const [signedIn, setSignedIn] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // A second press before the next render must not start a second connect.
  const connecting = useRef(false);
  const addressField = useRef<HTMLInputElement>(null);
  const passwordField = useRef<HTMLInputElement>(null);

  const trimmed = address.trim();
  const valid = isFullAddress(address);

  useEffect(() => {
    if (step === "email") addressField.current?.focus();
    else if (step === "icloud" || step === "other") passwordField.current?.focus();
  }, [step]);

  const setConnecting = (on: boolean) => {
    connecting.current = on;
    setBusy(on);
    onBusy?.(on);
  };

  const back = () => {
    setStep("email");
    setError(null);
  };

  const googleChoice = () => {
    onDone();
    onGmail();
  };

  const microsoftConnect = async () => {
    if (connecting.current) return;
    setStep("microsoft");
    setSignedIn(false);
    setConnecting(true);
    setError(null);
    try {
      await onMicrosoft(() => setSignedIn(true));
      onDone();
    } catch (err) {
      setError(errorText(err));
    } finally {
      setConnecting(false);
    }
  };

  const ask = async (): Promise<ImapSettings | null> => {
    try {
      return await suggestImap(trimmed);
    } catch {
      return null;
    }
  };

  const toOther = async (atHand: ImapSettings | null) => {
    const found = atHand ?? (await ask());
    if (found) {
      setSettings(found);
      setEditorOpen(!found.known);
    }
    setStep("other");
  };

  const submitAddress = async (e?: FormEvent) => {
    e?.preventDefault();
    if (!valid) {
      setError(`Enter a full email address, e.g. ${exampleAddress}`);
      return;
    }
    setError(null);
    const provider = providerForAddress(trimmed);
    if (provider === "google" && !googleAvailable) {
      setError("Gmail sign-in is not set up in this build of Quillpost. iCloud and other mail work.");
    } else if (provider === "google") {
      googleChoice();
    } else if (provider === "icloud") {
      setStep("icloud");
    } else if (provider === "microsoft") {
      void microsoftConnect();
    } else {
      const found = await ask();
      if (found?.known) return toOther(found);
      if (found) setSettings(found);
      setStep("ask");
    }
  };

  const connect = async (work: () => Promise<unknown>) => {
    setConnecting(true);
    setError(null);
    try {
      await work();
      onDone();
    } catch (err) {
      setError(errorText(err));
    } finally {
      setConnecting(false);
    }
  };

  const connectIcloud = (e: FormEvent) => {
    e.preventDefault();
    if (connecting.current || !password.trim() || !valid) return;
    void connect(() => onIcloud(trimmed, password.trim()));
  };

  const connectOther = (e: FormEvent) => {
    e.preventDefault();
    if (connecting.current || !password || !settings || !valid) return;
    const name = user.trim();
    const request: ImapRequest = { ...settings, email: trimmed, password, ...(name ? { user: name } : {}) };
    void connect(() => onImap(request));
  };

  const editSettings = (change: Partial<ImapSettings>) => setSettings((s) => (s ? { ...s, ...change } : s));

  if (step === "ask") {
    return (
      <div className="flex flex-col gap-4">
        <h2 className="text-base font-semibold text-ink">Where is {trimmed} hosted?</h2>
        <div className="grid grid-cols-2 gap-2">
          {googleAvailable && (
            <button type="button" className={choiceClass} onClick={googleChoice}>
              <GoogleMark /> Google
            </button>
          )}
          <button type="button" className={choiceClass} onClick={() => setStep("icloud")}>
            <Cloud size={16} aria-hidden /> iCloud
          </button>
          <button type="button" className={choiceClass} onClick={() => void microsoftConnect()}>
            <MicrosoftMark /> Outlook
          </button>
          <button type="button" className={choiceClass} onClick={() => void toOther(settings)}>
            <Mail size={16} aria-hidden /> Other mail
          </button>
        </div>
        <p className="text-xs text-muted">
          Outlook includes Hotmail and Microsoft 365. Other mail is any IMAP provider, such as Fastmail or your own domain.
        </p>
        <div>
          <button type="button" className={secondaryClass} onClick={back}>
            Back
          </button>
        </div>
      </div>
    );
  }

  if (step === "microsoft") {
    return (
      <div className="flex flex-col gap-4">
        <h2 className="flex items-center gap-2 text-base font-semibold text-ink">
          Connect Outlook
          {busy && <Loader2 size={16} className="animate-spin text-muted" role="img" aria-label="Waiting for Microsoft" />}
        </h2>
        {busy && signedIn && (
          <p className="text-sm text-muted">
            Signed in. Checking that your Outlook mailbox opens; Outlook can take up to a minute to answer.
          </p>
        )}
        {busy && !signedIn && (
          <p className="text-sm text-muted">
            Sign in with Microsoft in your browser and allow Quillpost to read and send your mail. This window continues
            on its own when you're done.
          </p>
        )}
        {!busy && <ErrorLine error={error} />}
        <div className="flex justify-between">
          <button
            type="button"
            className={secondaryClass}
            onClick={() => {
              back();
              setConnecting(false);
            }}
          >
            Back
          </button>
          {!busy && (
            <button type="button" className={primaryClass} onClick={() => void microsoftConnect()}>
              Try again
            </button>
          )}
        </div>
      </div>
    );
  }

  if (step === "icloud") {
    return (
      <form className="flex flex-col gap-4" onSubmit={connectIcloud}>
        <h2 className="text-base font-semibold text-ink">Connect iCloud Mail</h2>
        <Field label="iCloud address">
          <input type="email" className={fieldClass} value={address} onChange={(e) => setAddress(e.target.value)} />
        </Field>
        <div className="flex flex-col gap-1">
          <div className="flex items-center justify-between text-xs font-medium text-muted">
            <label htmlFor="add-account-icloud-password">App-specific password</label>
            <button
              type="button"
              className="inline-flex items-center gap-0.5 text-accent hover:underline"
              title={`Opens ${appleAccountHost}: Sign-In and Security, App-Specific Passwords`}
              onClick={onApplePasswordPage}
            >
              Create one at Apple
              <ArrowUpRight size={12} aria-hidden />
            </button>
          </div>
          <input
            id="add-account-icloud-password"
            ref={passwordField}
            type="password"
            autoComplete="current-password"
            placeholder="xxxx-xxxx-xxxx-xxxx"
            className={fieldClass}
            value={password}
            onChange={(e) => setPassword(e.target.value)}
          />
        </div>
        <p className="text-xs text-muted">
          Apple lets mail apps in only with an app-specific password.{keptText(props.secretStore)}
        </p>
        <ErrorLine error={error} />
        <div className="flex justify-between">
          <button type="button" className={secondaryClass} disabled={busy} onClick={back}>
            Back
          </button>
          <button type="submit" className={primaryClass} disabled={busy || !password.trim() || !valid}>
            {busy ? "Checking with Apple…" : "Connect"}
          </button>
        </div>
      </form>
    );
  }

  if (step === "other") {
    const domain = trimmed.split("@")[1] || "other mail";
    return (
      <form className="flex flex-col gap-4" onSubmit={connectOther}>
        <h2 className="text-base font-semibold text-ink">Connect {domain}</h2>
        <Field label="Email address">
          <input type="email" className={fieldClass} value={address} onChange={(e) => setAddress(e.target.value)} />
        </Field>
        <Field label="Password">
          <input
            ref={passwordField}
            type="password"
            autoComplete="current-password"
            className={fieldClass}
            value={password}
            onChange={(e) => setPassword(e.target.value)}
          />
        </Field>
        {settings?.note && <p className="text-xs text-muted">{settings.note}</p>}
        {settings && !editorOpen && (
          <div className="flex items-center gap-2 text-xs text-muted">
            <span className="min-w-0 flex-1 truncate">
              {settings.imapHost} · {settings.smtpHost}
            </span>
            <button type="button" className="text-accent hover:underline" onClick={() => setEditorOpen(true)}>
              Change
            </button>
          </div>
        )}
        {settings && editorOpen && (
          <div className="flex flex-col gap-3 rounded-lg bg-hover p-3">
            {!settings.known && (
              <p className="text-xs text-muted">These are a guess from your address. Check them against your provider's help pages.</p>
            )}
            <Field label="Username (if not the email address)">
              <input className={fieldClass} placeholder={trimmed} value={user} onChange={(e) => setUser(e.target.value)} />
            </Field>
            <ServerRow
              label="Incoming server (IMAP)"
              portName="Incoming port"
              host={settings.imapHost}
              port={settings.imapPort}
              onChange={(host, port) => editSettings({ imapHost: host, imapPort: port })}
            />
            <ServerRow
              label="Outgoing server (SMTP)"
              portName="Outgoing port"
              host={settings.smtpHost}
              port={settings.smtpPort}
              onChange={(host, port) => editSettings({ smtpHost: host, smtpPort: port })}
            />
          </div>
        )}
        <ErrorLine error={error} />
        <div className="flex justify-between">
          <button type="button" className={secondaryClass} disabled={busy} onClick={back}>
            Back
          </button>
          <button type="submit" className={primaryClass} disabled={busy || !password || !valid || !settings}>
            {busy ? "Checking the servers…" : "Connect"}
          </button>
        </div>
      </form>
    );
  }

  return (
    <div className="flex flex-col gap-4">
      {title && <h2 className="text-base font-semibold text-ink">{title}</h2>}
      <form className="relative" onSubmit={(e) => void submitAddress(e)} noValidate>
        <input
          ref={addressField}
          type="email"
          aria-label="Email address"
          placeholder="Your email address"
          autoComplete="email"
          className={`${fieldClass} pr-10`}
          value={address}
          onChange={(e) => setAddress(e.target.value)}
        />
        <button
          type="submit"
          aria-label="Continue"
          title="Continue"
          className={`absolute top-1/2 right-1.5 flex size-7 -translate-y-1/2 items-center justify-center rounded-md ${
            valid ? "text-ink" : "text-muted"
          }`}
        >
          <ArrowRight size={16} aria-hidden />
        </button>
      </form>
      <ErrorLine error={error} />
      <div className="flex items-center gap-3 text-[11px] font-medium tracking-wide text-muted uppercase">
        <span className="h-px flex-1 bg-line" />
        or
        <span className="h-px flex-1 bg-line" />
      </div>
      <div className="flex flex-col gap-2">
        {googleAvailable && (
          <button type="button" className={choiceClass} onClick={googleChoice}>
            <GoogleMark /> Continue with Google
          </button>
        )}
        <button type="button" className={choiceClass} onClick={() => void microsoftConnect()}>
          <MicrosoftMark /> Continue with Microsoft
        </button>
      </div>
    </div>
  );
}
