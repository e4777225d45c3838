// Onboarding, the first-run pages shown while no account exists. For now a
// welcome, a wait for the first account, and the hand-over to the mailbox;
// the add-account form and the other steps come with their own work.
import { useEffect, useState } from "react";
import { authStatus } from "../core/sidecar";
import { PaperPlaneMark } from "../core/splash";
import { dragRegion } from "../core/dragRegion";

export interface OnboardingProps {
  googleAvailable: boolean;
  onFinish: () => void;
}

type Step = "welcome" | "account" | "keys";

export const accountPollMs = 1000;

function AccountStep({ googleAvailable, onAccount }: { googleAvailable: boolean; onAccount: () => void }) {
  // Whatever adds the account, the poll is what moves on.
  useEffect(() => {
    let live = true;
    const timer = setInterval(() => {
      authStatus().then(
        (status) => {
          if (live && status.accounts && status.accounts.length > 0) onAccount();
        },
        () => {},
      );
    }, accountPollMs);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, [onAccount]);
  return (
    <section>
      <h1 className="text-xl font-semibold tracking-tight">Add your mail</h1>
      <p className="mt-2 text-sm text-muted">
        {googleAvailable
          ? "Type your address, or sign in with Google or Microsoft."
          : "Type your address, or sign in with Microsoft."}
      </p>
      <p className="mt-2 text-sm text-muted">You can add more accounts later in Settings.</p>
    </section>
  );
}

export default function Onboarding({ googleAvailable, onFinish }: OnboardingProps) {
  const [step, setStep] = useState<Step>("welcome");
  const [toKeys] = useState(() => () => setStep("keys"));
  return (
    <div className="fixed inset-0 z-40 overflow-auto bg-canvas text-ink">
      <div {...dragRegion} className="h-[58px]" />
      <div className="mx-auto flex min-h-[calc(100%-58px)] max-w-lg flex-col justify-center px-6 pb-12">
        {step === "welcome" && (
          <section className="flex flex-col items-center text-center">
            <PaperPlaneMark />
            <h1 className="mt-6 text-2xl font-semibold tracking-tight">Welcome to Quillpost</h1>
            <p className="mt-3 text-sm text-muted">
              A calm inbox for Gmail, Outlook, iCloud and other mail: sorted for you, quick to clear, out of the way
              the rest of the time. Setup takes about a minute.
            </p>
            <button
              type="button"
              autoFocus
              className="mt-6 rounded-lg bg-accent px-4 py-2 text-sm font-medium text-accent-ink"
              onClick={() => setStep("account")}
            >
              Get started
            </button>
          </section>
        )}
        {step === "account" && <AccountStep googleAvailable={googleAvailable} onAccount={toKeys} />}
        {step === "keys" && (
          <section>
            <h1 className="text-xl font-semibold tracking-tight">A few keys</h1>
            <div className="mt-6 flex justify-end">
              <button
                type="button"
                autoFocus
                className="rounded-lg bg-accent px-4 py-2 text-sm font-medium text-accent-ink"
                onClick={onFinish}
              >
                Open Arrivals
              </button>
            </div>
          </section>
        )}
      </div>
    </div>
  );
}
