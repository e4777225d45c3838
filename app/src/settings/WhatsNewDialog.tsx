// The what's-new dialog. For now it opens on request and names the running
// version; the release notes come with their own work.
import { useEffect, useState } from "react";
import { appVersion, whatsNewEvent } from "./whatsNew";

export function WhatsNewDialog() {
  const [open, setOpen] = useState(false);
  const [version, setVersion] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    const show = () => {
      setOpen(true);
      void appVersion().then((v) => live && setVersion(v));
    };
    window.addEventListener(whatsNewEvent, show);
    return () => {
      live = false;
      window.removeEventListener(whatsNewEvent, show);
    };
  }, []);

  if (!open) return null;
  return (
    <div className="fixed inset-0 z-50 flex items-start justify-center bg-black/40 pt-[12vh]">
      <div role="dialog" aria-label="What's new" className="w-96 rounded-xl border border-line bg-elevated p-5 text-ink">
        <h2 className="text-base font-semibold">What's new{version ? ` in ${version}` : ""}</h2>
        <button type="button" className="mt-4 text-sm text-accent" onClick={() => setOpen(false)}>
          Close
        </button>
      </div>
    </div>
  );
}
