// The what's-new dialog. For now it opens on request and names the running
// version; the release notes come with their own work.
import { useEffect, useState } from "react";
import { Overlay } from "../core/Overlay";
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
  const close = () => setOpen(false);
  // The shared frame gives it Escape, the focus trap and the focus return.
  return (
    <Overlay
      onClose={close}
      label="What's new"
      panelClassName="w-full max-w-[24rem] rounded-xl border border-line bg-elevated p-5 text-ink shadow-2xl"
    >
      <h2 className="text-base font-semibold">What's new{version ? ` in ${version}` : ""}</h2>
      <button type="button" className="mt-4 text-sm text-accent" onClick={close}>
        Close
      </button>
    </Overlay>
  );
}
