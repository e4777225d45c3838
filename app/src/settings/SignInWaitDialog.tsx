// The modal that shows while a Google sign-in waits for the browser. It does
// not close on request: it goes when the sign-in ends.
import { Dialog, DialogBackdrop, DialogPanel, DialogTitle } from "@headlessui/react";
import { RefreshCw } from "lucide-react";
import { sidecar } from "../core/sidecar";
import { useSigningIn } from "./signIn";

export function SignInWaitDialog() {
  const shown = useSigningIn();
  if (!shown) return null;
  return (
    <Dialog open onClose={() => {}} className="relative z-60">
      <DialogBackdrop className="anim-overlay-in fixed inset-0 bg-black/40" />
      <div className="fixed inset-0 flex items-start justify-center px-6 pt-[18vh]">
        <DialogPanel className="anim-overlay-in flex w-full max-w-sm flex-col items-center gap-3 rounded-xl border border-line bg-surface p-6 text-center shadow-2xl">
          <RefreshCw size={20} aria-hidden className="animate-spin text-muted" />
          <DialogTitle className="text-base font-medium text-ink">Finish signing in to Google</DialogTitle>
          <p className="text-sm text-muted">Continue in your browser. Quillpost picks up here once you allow access.</p>
          <button
            type="button"
            className="rounded-md px-3 py-1 text-sm text-muted hover:bg-hover hover:text-ink"
            onClick={() => void sidecar.call("auth.googleCancel").catch(() => {})}
          >
            Cancel
          </button>
        </DialogPanel>
      </div>
    </Dialog>
  );
}

export default SignInWaitDialog;
