// The modal that stands while a Google sign-in runs. It cannot be dismissed:
// it goes when the sign-in ends, however it ends (Cancel ends it too).
import { Overlay } from "../core/Overlay";
import { GoogleLinkPanel } from "./GoogleLinkPanel";
import { useSigningIn } from "./signIn";

const stay = () => {};

export function SignInWaitDialog() {
  const signingIn = useSigningIn();
  if (!signingIn) return null;
  return (
    <Overlay
      onClose={stay}
      label="Signing in to Google"
      z="z-60"
      top="pt-[18vh]"
      panelClassName="w-full max-w-sm rounded-xl border border-line bg-elevated p-6 text-ink shadow-2xl"
    >
      <GoogleLinkPanel />
    </Overlay>
  );
}
