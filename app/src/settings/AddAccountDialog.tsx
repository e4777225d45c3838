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

// Where the sidecar keeps passwords, once it has said so.
function useSecretStore(): string | undefined {
  const [kind, setKind] = useState<string>();
  useEffect(() => {
    let live = true;
    authStatus().then(
      (status) => {
        if (live && typeof status.secretStore === "string") setKind(status.secretStore);
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);
  return kind;
}

export default function AddAccountDialog({ onClose, ...form }: AddAccountDialogProps) {
  // Read by the close request, which may come before the next render.
  const busy = useRef(false);
  const secretStore = useSecretStore();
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
      <AddAccountForm {...form} title="Add an account" onDone={onClose} onBusy={(on) => (busy.current = on)} secretStore={secretStore} />
    </Overlay>
  );
}
