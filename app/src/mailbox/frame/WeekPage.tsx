// The week page over the mail: its module loads on first use (fetched ahead
// once the screen has started), and every way of opening it ends here.
import { lazy, Suspense, useCallback, useEffect, useState } from "react";
import type { AccountChoice } from "../../calendar/NewEventForm";
import type { MailboxLayout } from "./useMailboxLayout";

const loadWeekView = () => import("../../calendar/WeekView");
const WeekViewLazy = lazy(loadWeekView);
const prefetchDelayMs = 3000;

export function useWeekPage(): { open: boolean; show: () => void; close: () => void } {
  const [open, setOpen] = useState(false);
  useEffect(() => {
    const timer = setTimeout(() => void loadWeekView().catch(() => {}), prefetchDelayMs);
    return () => clearTimeout(timer);
  }, []);
  return { open, show: useCallback(() => setOpen(true), []), close: useCallback(() => setOpen(false), []) };
}

export function WeekPage({
  accounts,
  defaultAccountId,
  layout,
  onClose,
  onSettings,
}: {
  accounts: readonly AccountChoice[];
  defaultAccountId?: number | null;
  layout: MailboxLayout;
  onClose: () => void;
  onSettings?: () => void;
}) {
  return (
    <div className="fixed inset-0 z-40 bg-canvas" data-testid="week-page">
      <Suspense fallback={null}>
        <WeekViewLazy
          accounts={accounts}
          defaultAccountId={defaultAccountId}
          onClose={onClose}
          onSettings={onSettings}
          railMode={layout.railMode}
          hoverExpand={layout.hoverExpand}
          onCycleRail={layout.cycleRail}
          sidebarWidth={layout.railWidth}
          onResizeSidebar={layout.resizeRail}
          onResizeSidebarStart={layout.resizeRailStart}
        />
      </Suspense>
    </div>
  );
}
