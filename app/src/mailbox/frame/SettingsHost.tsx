// Settings as the mailbox screen hosts them: drawn while open, with what the
// screen gives them; each opening shows the accounts and AI switches as they
// are now.
import { memo, Suspense, useEffect } from "react";
import type { SettingsProps } from "../../settings/Settings";
import { SettingsLazy } from "../lazyParts";
import type { Mailbox } from "../model/Mailbox";
import { useStore } from "../model/store";
import { loadAiSwitches, reloadAccounts } from "../placesLoading";
import type { SettingsControl } from "./useSettingsHost";

export type HostedSettingsProps = Omit<SettingsProps, "onClose" | "page">;

export const SettingsHost = memo(function SettingsHost({
  box,
  control,
  ...props
}: HostedSettingsProps & { box: Mailbox; control: SettingsControl }) {
  const { open, page } = useStore(control.store);
  useEffect(() => {
    if (!open) return;
    reloadAccounts(box);
    loadAiSwitches(box);
  }, [open, box]);
  if (!open) return null;
  return (
    <Suspense fallback={null}>
      <SettingsLazy {...props} page={page} onClose={control.closeSettings} />
    </Suspense>
  );
});
