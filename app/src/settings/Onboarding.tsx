// Onboarding, the first-run pages shown while no account exists: a welcome,
// the first account, its first fetch, an optional AI provider, the look,
// notifications and start at login, and the first keys; the last button
// hands over to the mailbox. Nothing of the step is stored: a remount starts
// at the welcome again.
import { useEffect, useState, type ReactNode } from "react";
import { Check, RefreshCw } from "lucide-react";
import { ShortcutBindings } from "../core/KeyCaps";
import { bindingsFor, platformKeys } from "../core/keymap";
import { inDesktopShell } from "../core/shell/bridge";
import { authStatus, sidecar } from "../core/sidecar";
import { PaperPlaneMark } from "../core/splash";
import { dragRegion } from "../core/dragRegion";
import { setTheme, useThemeChoice } from "../core/theme";
import { addIcloud, addImap, openApplePasswordPage, suggestImapSettings } from "./accountsApi";
import { AddAccountForm } from "./AddAccountForm";
import { AiSection } from "./AiSection";
import { SchemePicker, ThemePicker } from "./AppearancePage";
import { Card, Row, SmallButton } from "./blocks";
import { PresenceRow, StartAtLoginRow } from "./GeneralPage";
import { GoogleLinkPanel } from "./GoogleLinkPanel";
import { notificationPermission, requestNotificationPermission, type NotificationPermission } from "./notifications";
import { signInWithGoogle, signInWithMicrosoft, useSigningIn } from "./signIn";

export interface OnboardingProps {
  googleAvailable: boolean;
  onFinish: () => void;
}

export const onboardingSteps = ["welcome", "account", "fetch", "ai", "look", "notify", "keys"] as const;
export type OnboardingStep = (typeof onboardingSteps)[number];

export const accountPollMs = 1000;

export const firstKeys: readonly { id: string; label: string }[] = [
  { id: "palette", label: "Do anything: commands, views, settings" },
  { id: "next", label: "Next message" },
  { id: "prev", label: "Previous message" },
  { id: "archive", label: "Archive" },
  { id: "snooze", label: "Snooze until later" },
  { id: "search", label: "Search" },
];

const messageOf = (err: unknown) => (err instanceof Error ? err.message : String(err));

const primaryClass =
  "rounded-lg bg-accent px-4 py-2 text-sm font-medium text-accent-ink disabled:cursor-not-allowed disabled:opacity-50";
const plainClass = "rounded-lg px-3 py-2 text-sm text-muted hover:bg-hover hover:text-ink";

export function fetchedText(synced: number): string {
  if (synced <= 0) return "Everything is up to date. New mail arrives on its own from now on.";
  return `${synced} recent ${synced === 1 ? "message" : "messages"} came in. Load older mail, at the end of the list, brings in more.`;
}

function StepDots({ step }: { step: OnboardingStep }) {
  const position = onboardingSteps.indexOf(step);
  const total = onboardingSteps.length - 1;
  return (
    <div role="img" aria-label={`Step ${position} of ${total}`} className="mb-6 flex items-center gap-1.5">
      {onboardingSteps.slice(1).map((s, i) => {
        const at = i + 1;
        const look = at === position ? "w-5 bg-accent" : at < position ? "w-1.5 bg-muted" : "w-1.5 bg-line";
        return <span key={s} className={`h-1.5 rounded-full ${look}`} />;
      })}
    </div>
  );
}

function Heading({ title, text }: { title: string; text?: ReactNode }) {
  return (
    <header className="mb-4">
      <h1 className="text-xl font-semibold tracking-tight">{title}</h1>
      {text && <div className="mt-2 text-sm text-muted">{text}</div>}
    </header>
  );
}

interface FooterProps {
  onBack?: () => void;
  onSkip?: () => void;
  onNext: () => void;
  nextLabel?: string;
  // The AI step keeps the focus in its form, and moves on only once a key is set.
  nextDisabled?: boolean;
}

function Footer({ onBack, onSkip, onNext, nextLabel = "Continue", nextDisabled }: FooterProps) {
  return (
    <div className="mt-6 flex items-center gap-2">
      {onBack && (
        <button type="button" className={plainClass} onClick={onBack}>
          Back
        </button>
      )}
      <div className="flex-1" />
      {onSkip && (
        <button type="button" className={plainClass} onClick={onSkip}>
          Skip
        </button>
      )}
      <button
        type="button"
        autoFocus={nextDisabled === undefined}
        className={primaryClass}
        disabled={nextDisabled}
        onClick={onNext}
      >
        {nextLabel}
      </button>
    </div>
  );
}

function AccountStep({ googleAvailable, onForward }: { googleAvailable: boolean; onForward: () => void }) {
  const signingIn = useSigningIn();
  const [error, setError] = useState<string | null>(null);

  // While the form shows, whatever adds the account, the poll is what moves on.
  useEffect(() => {
    if (signingIn) return;
    let live = true;
    const timer = setInterval(() => {
      authStatus().then(
        (status) => {
          if (live && status.accounts && status.accounts.length > 0) onForward();
        },
        () => {},
      );
    }, accountPollMs);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, [signingIn, onForward]);

  if (signingIn) return <GoogleLinkPanel />;
  const google = async () => {
    setError(null);
    try {
      if (await signInWithGoogle()) onForward();
    } catch (err) {
      setError(messageOf(err));
    }
  };
  return (
    <section>
      <Heading
        title="Add your mail"
        text={
          <>
            <p>
              {googleAvailable
                ? "Type your address, or sign in with Google or Microsoft."
                : "Type your address, or sign in with Microsoft."}
            </p>
            <p className="mt-2">You can add more accounts later in Settings.</p>
          </>
        }
      />
      <div className="rounded-xl border border-line p-4">
        <AddAccountForm
          googleAvailable={googleAvailable}
          onGmail={() => void google()}
          onApplePasswordPage={() => void openApplePasswordPage().catch(() => {})}
          onIcloud={addIcloud}
          suggestImap={suggestImapSettings}
          onImap={addImap}
          onMicrosoft={signInWithMicrosoft}
          onDone={() => {}}
        />
      </div>
      {error && (
        <p role="alert" className="mt-2 text-sm text-danger">
          {error}
        </p>
      )}
    </section>
  );
}

type FetchState = { kind: "fetching" } | { kind: "done"; synced: number } | { kind: "failed"; message: string };

function FetchStep({ onBack, onForward }: { onBack: () => void; onForward: () => void }) {
  const [state, setState] = useState<FetchState>({ kind: "fetching" });
  useEffect(() => {
    let live = true;
    sidecar.call<{ synced?: number }>("sync.run").then(
      (answer) => live && setState({ kind: "done", synced: Number(answer?.synced) || 0 }),
      (err) => live && setState({ kind: "failed", message: messageOf(err) }),
    );
    // An answer after the step was left is dropped.
    return () => {
      live = false;
    };
  }, []);
  const text =
    state.kind === "fetching"
      ? "Quillpost is bringing in your recent mail. You can carry on while it does."
      : state.kind === "done"
        ? fetchedText(state.synced)
        : `The first fetch did not finish: ${state.message}. Quillpost tries again in the background.`;
  return (
    <section>
      <Heading title={state.kind === "done" ? "Your mail is here" : "Fetching your mail"} text={text} />
      <div className="flex items-center gap-2 rounded-xl border border-line px-4 py-3 text-sm">
        {state.kind === "done" ? (
          <>
            <Check aria-hidden size={16} className="text-accent" />
            Done
          </>
        ) : (
          <>
            <RefreshCw aria-hidden size={16} className={state.kind === "fetching" ? "animate-spin" : ""} />
            {state.kind === "fetching" ? "Fetching…" : "Will retry"}
          </>
        )}
      </div>
      <Footer
        onBack={onBack}
        onNext={onForward}
      />
    </section>
  );
}

function AiStep({ onBack, onForward }: { onBack: () => void; onForward: () => void }) {
  const [configured, setConfigured] = useState(false);
  return (
    <section>
      <Heading
        title="AI (optional)"
        text="Quillpost works without AI. Pick a provider to use it for sorting, search, rules or translation."
      />
      <AiSection onChange={(report) => setConfigured(report.configured)} />
      <Footer
        onBack={onBack}
        onSkip={onForward}
        onNext={onForward}
        nextDisabled={!configured}
      />
    </section>
  );
}

function LookStep({ onBack, onForward }: { onBack: () => void; onForward: () => void }) {
  const theme = useThemeChoice();
  return (
    <section>
      <Heading title="Make it yours" text="The whole window changes as you pick." />
      <Card>
        <Row label="Theme" help="System follows the macOS appearance." control={<ThemePicker value={theme} onChange={setTheme} />} />
        <Row label="Color scheme" help="The tint of the window and its highlights." control={<SchemePicker />} />
      </Card>
      <Footer
        onBack={onBack}
        onNext={onForward}
      />
    </section>
  );
}

function NotifyStep({ onBack, onForward }: { onBack: () => void; onForward: () => void }) {
  const [permission, setPermission] = useState<NotificationPermission | null>(null);
  useEffect(() => {
    let live = true;
    notificationPermission().then(
      (p) => live && setPermission(p),
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);
  const shell = inDesktopShell();
  return (
    <section>
      <Heading title="Stay in the loop" text="Quillpost keeps fetching mail in the background." />
      <Card>
        {shell && (
          <Row
            label="Notifications"
            help={
              permission === "denied"
                ? "Turned off for Quillpost in System Settings > Notifications."
                : "For new mail while Quillpost is in the background."
            }
            control={
              permission === "granted" ? (
                <span className="text-xs text-muted">Allowed</span>
              ) : (
                <SmallButton onClick={() => void requestNotificationPermission().then(setPermission, () => {})}>
                  Allow
                </SmallButton>
              )
            }
          />
        )}
        <StartAtLoginRow />
        <PresenceRow />
      </Card>
      <Footer
        onBack={onBack}
        onNext={onForward}
      />
    </section>
  );
}

function KeysStep({ onBack, onFinish }: { onBack: () => void; onFinish: () => void }) {
  return (
    <section>
      <Heading
        title="A few keys"
        text="Quillpost is quickest from the keyboard. These are the ones to start with; ? lists the rest, and Settings > Shortcuts changes any of them."
      />
      <Card>
        {firstKeys.map((k) => (
          <Row key={k.id} label={k.label} control={<ShortcutBindings bindings={bindingsFor(k.id)} />} />
        ))}
      </Card>
      <p className="mt-3 text-sm text-muted">
        Everything you set here is in Settings ({platformKeys("⌘,")}) whenever you want to change it.
      </p>
      <Footer
        onBack={onBack}
        onNext={onFinish}
        nextLabel="Open Arrivals"
      />
    </section>
  );
}

export default function Onboarding({ googleAvailable, onFinish }: OnboardingProps) {
  const [step, setStep] = useState<OnboardingStep>("welcome");
  // Stable, so the account poll is not restarted by every render.
  const [move] = useState(() => ({
    forward: () =>
      setStep((s) => onboardingSteps[Math.min(onboardingSteps.indexOf(s) + 1, onboardingSteps.length - 1)]),
    back: () => setStep((s) => onboardingSteps[Math.max(onboardingSteps.indexOf(s) - 1, 0)]),
  }));
  const { forward, back } = move;
  return (
    <div className="fixed inset-0 z-40 overflow-auto bg-canvas text-ink">
      <div {...dragRegion} className="h-[58px]" />
      <div className="mx-auto flex min-h-[calc(100%-58px)] max-w-lg flex-col justify-center px-6 pb-12">
        {step !== "welcome" && <StepDots step={step} />}
        {step === "welcome" && (
          <section className="flex flex-col items-center text-center">
            <PaperPlaneMark />
            <h1 className="mt-6 text-2xl font-semibold tracking-tight">Welcome to Quillpost</h1>
            <p className="mt-3 text-sm text-muted">
              A calm inbox for Gmail, Outlook, iCloud and other mail: sorted for you, quick to clear, out of the way
              the rest of the time. Setup takes about a minute.
            </p>
            <button type="button" autoFocus className={`mt-6 ${primaryClass}`} onClick={forward}>
              Get started
            </button>
          </section>
        )}
        {step === "account" && <AccountStep googleAvailable={googleAvailable} onForward={forward} />}
        {step === "fetch" && <FetchStep onBack={back} onForward={forward} />}
        {step === "ai" && <AiStep onBack={back} onForward={forward} />}
        {step === "look" && <LookStep onBack={back} onForward={forward} />}
        {step === "notify" && <NotifyStep onBack={back} onForward={forward} />}
        {step === "keys" && <KeysStep onBack={back} onFinish={onFinish} />}
      </div>
    </div>
  );
}
