// Shows nothing of the mail client until the sidecar is connected and has
// said whether an account exists; then onboarding or the mailbox screen.
import { lazy, Suspense, useCallback, useEffect, useState } from "react";
import { sidecar, type AuthStatus, type ConnectionState } from "../core/sidecar";
import { errorText, inDesktopShell } from "../core/shell";
import { UpdateToast } from "../settings/UpdateToast";
import { WhatsNewDialog } from "../settings/WhatsNewDialog";
import { checkForUpdate } from "../settings/update";
import { appVersion, setSeenVersion } from "../settings/whatsNew";
import { accountCheck } from "./accountCheck";
import { DamagedStoreBanner } from "./DamagedStoreBanner";
import { StartCard } from "./StartCard";

const OnboardingLazy = lazy(() => import("../settings/Onboarding"));

// A failed account check is tried again after this long while connected.
export const authRetryMs = 3000;

const settled = Promise.resolve();

type MailboxModule = typeof import("../mailbox/MailboxScreen");
let mailboxModule: Promise<MailboxModule> | null = null;
let Mailbox: MailboxModule["MailboxScreen"] | null = null;

// The mailbox screen's code is a chunk of its own: the page's first module is
// evaluated sooner, and the connection is made while this one is fetched and
// evaluated. Asked again after a failure.
export function loadMailboxScreen(): Promise<MailboxModule> {
  mailboxModule ??= import("../mailbox/MailboxScreen").then(
    (module) => {
      Mailbox = module.MailboxScreen;
      return module;
    },
    (err: unknown) => {
      mailboxModule = null;
      throw err;
    },
  );
  return mailboxModule;
}

// `datesLoaded` settles once the shell's date patterns are taken or given up:
// the start screen goes up without them, the screens behind it wait for them.
export function ConnectionGate({ onReady, datesLoaded = settled }: { onReady: () => void; datesLoaded?: Promise<void> }) {
  const [conn, setConn] = useState<ConnectionState>("connecting");
  const [status, setStatus] = useState<AuthStatus | null>(null);
  const [onboarding, setOnboarding] = useState(false);
  const [authError, setAuthError] = useState<string | null>(null);
  // Raised to ask `auth.status` again on the same connection.
  const [asking, setAsking] = useState(0);

  useEffect(() => {
    const stop = sidecar.subscribe((snapshot) => setConn(snapshot.conn));
    sidecar.start();
    return stop;
  }, []);

  const connected = conn === "connected";

  useEffect(() => {
    if (!connected) return;
    let live = true;
    let retry: ReturnType<typeof setTimeout> | undefined;
    const ask = () => {
      Promise.all([accountCheck(), datesLoaded, loadMailboxScreen()]).then(
        ([answer]) => {
          if (!live) return;
          setStatus(answer);
          setAuthError(null);
          if (!answer.account) setOnboarding(true);
        },
        (err: unknown) => {
          if (!live) return;
          setStatus(null);
          setAuthError(errorText(err));
          retry = setTimeout(ask, authRetryMs);
        },
      );
    };
    setAuthError(null);
    ask();
    return () => {
      live = false;
      clearTimeout(retry);
    };
  }, [connected, asking, datesLoaded]);

  useEffect(() => {
    if (onboarding && inDesktopShell()) checkForUpdate().catch(() => {});
  }, [onboarding]);

  useEffect(() => {
    if (connected && status) onReady();
  }, [connected, status, onReady]);

  const finishOnboarding = useCallback(() => {
    setOnboarding(false);
    setAsking((n) => n + 1);
    void appVersion().then((version) => {
      if (version) setSeenVersion(version);
    });
  }, []);

  if (connected && onboarding && status) {
    return (
      <>
        <DamagedStoreBanner />
        <Suspense fallback={null}>
          <OnboardingLazy googleAvailable={!!status.configured} onFinish={finishOnboarding} />
        </Suspense>
        <UpdateToast />
      </>
    );
  }
  if (connected && status?.account && Mailbox) {
    return (
      <>
        <DamagedStoreBanner />
        <Mailbox canModify={!!status.canModify} canSend={!!status.canSend} />
        <UpdateToast />
        <WhatsNewDialog />
      </>
    );
  }
  return <StartCard connected={connected} error={authError} />;
}
