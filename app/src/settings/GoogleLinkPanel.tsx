// What shows while a Google sign-in waits for the browser: where to finish
// it, its address for pasting when the browser did not open, and Cancel.
import { useState } from "react";
import { RefreshCw } from "lucide-react";
import { cancelGoogleSignIn, googleSignInLink } from "./accountsApi";

export function GoogleLinkPanel() {
  const [link, setLink] = useState<string | null>(null);
  const [copied, setCopied] = useState(false);

  const showLink = () => {
    googleSignInLink().then(
      (answer) => {
        if (typeof answer?.url === "string" && answer.url) setLink(answer.url);
      },
      () => {},
    );
  };
  const copy = () => {
    if (!link) return;
    navigator.clipboard?.writeText(link).then(
      () => setCopied(true),
      () => {},
    );
  };

  return (
    <div className="flex flex-col items-center gap-3 text-center">
      <RefreshCw size={20} className="animate-spin text-muted" aria-hidden />
      <h2 className="text-base font-semibold text-ink">Finish signing in to Google</h2>
      <p className="text-sm text-muted">Continue in your browser. Quillpost picks up here once you allow access.</p>
      {link === null ? (
        <button type="button" className="text-xs text-muted underline hover:text-ink" onClick={showLink}>
          Browser didn't open?
        </button>
      ) : (
        <div className="flex w-full flex-col gap-1.5 text-left">
          <span className="text-xs text-muted">Paste this link into your browser:</span>
          <div className="flex gap-2">
            <input
              readOnly
              aria-label="Google sign-in link"
              value={link}
              onFocus={(e) => e.currentTarget.select()}
              className="min-w-0 flex-1 rounded-md border border-line bg-canvas px-2 py-1 text-xs text-ink"
            />
            <button
              type="button"
              className="shrink-0 rounded-md border border-line px-2.5 py-1 text-xs font-medium text-ink hover:bg-hover"
              onClick={copy}
            >
              {copied ? "Copied" : "Copy"}
            </button>
          </div>
        </div>
      )}
      <button
        type="button"
        className="mt-1 rounded-lg border border-line px-3 py-1.5 text-sm text-ink hover:bg-hover"
        onClick={() => void cancelGoogleSignIn().catch(() => {})}
      >
        Cancel
      </button>
    </div>
  );
}
