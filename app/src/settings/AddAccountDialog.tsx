// The add-account dialog, loaded on first use with the form and the provider
// rule. It cannot be closed while a connect runs.
import { useEffect, useRef, useState } from "react";
import { Overlay } from "../core/Overlay";
import { authStatus } from "../core/sidecar";
import { AddAccountForm, type AddAccountFormProps } from "./AddAccountForm";

export { AddAccountForm } from "./AddAccountForm";
export type { AddAccountFormProps } from "./AddAccountForm";
export { providerForAddress } from "./providerForAddress";
export type { ImapSettings } from "./accountsApi";

export type AddAccountDialogProps = Omit<AddAccountFormProps, "onDone" | "onBusy" | "title" | "secretStore"> & {
  onClose: () => void;
};

// What the sidecar said of itself: where it keeps passwords, and whether
// Google sign-in is set up in this build.
function useSignInStatus(): { secretStore?: string; configured?: boolean } {
  const [status, setStatus] = useState<{ secretStore?: string; configured?: boolean }>({});
  useEffect(() => {
    let live = true;
    authStatus().then(
      (answer) => {
        if (!live) return;
        setStatus({
          ...(typeof answer.secretStore === "string" ? { secretStore: answer.secretStore } : {}),
          ...(typeof answer.configured === "boolean" ? { configured: answer.configured } : {}),
        });
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);
  return status;
}

export default function AddAccountDialog({ onClose, ...form }: AddAccountDialogProps) {
  // Read by the close request, which may come before the next render.
  const busy = useRef(false);
  const { secretStore, configured } = useSignInStatus();
  // The host may say; else a build without Google sign-in hides its choices.
  const googleAvailable = form.googleAvailable ?? configured !== false;
  return (
    <Overlay
      onClose={() => {
        if (!busy.current) onClose();
      }}
      label="Add an account"
      top="pt-[18vh]"
      z="z-60"
      panelClassName="w-full max-w-sm rounded-xl border border-line bg-elevated p-5 text-ink shadow-2xl"
    >
      <AddAccountForm
        {...form}
        googleAvailable={googleAvailable}
        title="Add an account"
        onDone={onClose}
        onBusy={(on) => (busy.current = on)}
        secretStore={secretStore}
      />
    </Overlay>
  );
}
