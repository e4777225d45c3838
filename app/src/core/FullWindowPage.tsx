// The frame of the pages that replace the mailbox screen for a while
// (calendar week, settings, what's new, pick-a-time): an optional sidebar in
// three modes, a header with the title and the way back, the scrolling
// content and an optional details panel.
import { useEffect, useRef, useState, type ReactNode, type Ref } from "react";
import { ChevronLeft, X } from "lucide-react";
import { ColumnResizer } from "./ColumnResizer";
import { dragRegion } from "./dragRegion";

export const iconRailWidth = 48;
export const defaultSidebarWidth = 224;
export const sidePanelWidth = 320;
const headerHeight = 58;
const expandDelayMs = 120;
const collapseDelayMs = 250;

export type SidebarMode = "full" | "icons" | "hidden";

// Whether the page draws its own window buttons at the top right.
export function hasWindowControls(): boolean {
  return document.documentElement.getAttribute("data-titlebar") === "controls";
}

export interface FullWindowPageProps {
  title: string;
  onClose: () => void;
  scroller?: Ref<HTMLDivElement>;
  sidebar?: ReactNode;
  sidebarFooter?: ReactNode;
  sidebarMode?: SidebarMode;
  sidebarIcons?: ReactNode;
  hoverExpand?: boolean;
  sidebarWidth?: number;
  onResizeSidebar?: (deltaX: number) => void;
  onResizeSidebarStart?: () => void;
  headerCenter?: ReactNode;
  closeButton?: boolean;
  // Given at all, the page has a details panel, open while this is neither null nor false.
  right?: ReactNode;
  holdSidebar?: boolean;
  children?: ReactNode;
}

function BackButton({ onClose }: { onClose: () => void }) {
  return (
    <button
      type="button"
      className="flex size-8 shrink-0 items-center justify-center rounded-md text-muted hover:bg-hover hover:text-ink"
      title="Back to mail (Esc)"
      aria-label="Back to mail"
      onClick={onClose}
    >
      <ChevronLeft size={20} aria-hidden="true" />
    </button>
  );
}

function PageTitle({ title }: { title: string }) {
  return (
    <h1 {...dragRegion} className="truncate text-[15px] font-semibold text-ink">
      {title}
    </h1>
  );
}

// Open and close requests of a hover-expanding sidebar, with their delays.
function useHoverExpansion(enabled: boolean, hold: boolean) {
  const [expanded, setExpanded] = useState(false);
  const [raised, setRaised] = useState(false);
  const requestTimer = useRef<ReturnType<typeof setTimeout>>();
  const lowerTimer = useRef<ReturnType<typeof setTimeout>>();
  const pointerInside = useRef(false);
  const holdRef = useRef(hold);
  holdRef.current = hold;

  const cancel = () => {
    clearTimeout(requestTimer.current);
    clearTimeout(lowerTimer.current);
  };

  const request = (open: boolean) => {
    if (!enabled) return;
    if (!open && holdRef.current) return;
    cancel();
    requestTimer.current = setTimeout(
      () => {
        setExpanded(open);
        if (open) setRaised(true);
        else lowerTimer.current = setTimeout(() => setRaised(false), collapseDelayMs);
      },
      open ? expandDelayMs : collapseDelayMs,
    );
  };

  useEffect(() => cancel, []);

  useEffect(() => {
    if (!enabled) {
      cancel();
      setExpanded(false);
      setRaised(false);
    }
  }, [enabled]);

  const wasHolding = useRef(hold);
  useEffect(() => {
    if (wasHolding.current && !hold && expanded && !pointerInside.current) request(false);
    wasHolding.current = hold;
  });

  const enter = () => {
    pointerInside.current = true;
    request(true);
  };
  const leave = () => {
    pointerInside.current = false;
    request(false);
  };
  return { expanded: enabled && expanded, raised: enabled && raised, enter, leave, request };
}

export function FullWindowPage(props: FullWindowPageProps) {
  const {
    title,
    onClose,
    scroller,
    sidebar,
    sidebarFooter,
    sidebarMode = "full",
    sidebarIcons,
    hoverExpand = false,
    sidebarWidth = defaultSidebarWidth,
    onResizeSidebar,
    onResizeSidebarStart,
    headerCenter,
    closeButton = true,
    right,
    holdSidebar = false,
    children,
  } = props;
  const controls = hasWindowControls();
  const hasSidebar = sidebar !== undefined && sidebar !== null && sidebar !== false;
  const hover = useHoverExpansion(hasSidebar && hoverExpand && sidebarMode !== "full", holdSidebar);
  const showsIcons = sidebarMode === "icons" && !hover.expanded;
  const fullSidebar = hasSidebar && sidebarMode === "full";

  const slotWidth = sidebarMode === "hidden" ? 0 : sidebarMode === "icons" ? iconRailWidth : sidebarWidth;
  const panelWidth = showsIcons ? iconRailWidth : sidebarWidth;
  const motion = hover.raised ? "transition-[width,transform,box-shadow] duration-200 ease-out" : "";
  const panelClass =
    sidebarMode === "full"
      ? "h-full w-full"
      : sidebarMode === "icons"
        ? `absolute inset-y-0 left-0 ${hover.expanded ? "shadow-2xl" : ""}`
        : `absolute top-2 bottom-2 left-2 overflow-hidden rounded-xl border border-line ${hover.expanded ? "shadow-2xl" : ""}`;
  const panelStyle =
    sidebarMode === "full"
      ? undefined
      : sidebarMode === "icons"
        ? { width: panelWidth }
        : { width: sidebarWidth, transform: hover.expanded ? "none" : `translateX(${-(sidebarWidth + 16)}px)` };

  const handleShown =
    hasSidebar && onResizeSidebar !== undefined && (sidebarMode === "full" || (sidebarMode === "icons" && !hover.raised));

  const headerPadding = fullSidebar ? "" : hasSidebar && sidebarMode === "icons" ? "app-titlebar-icons" : "app-titlebar";
  const lowerTitle = title.toLowerCase();

  return (
    <div className="fixed inset-0 z-40 flex bg-canvas text-ink">
      {hasSidebar && hoverExpand && sidebarMode === "hidden" && (
        <div className="fixed inset-y-0 left-0 z-50 w-2" onMouseEnter={hover.enter} onMouseLeave={hover.leave} />
      )}
      {hasSidebar && (
        <div
          className={`relative shrink-0 ${hover.raised ? "z-50" : "overflow-hidden"}`}
          style={{ width: slotWidth }}
          aria-hidden={sidebarMode === "hidden" && !hover.expanded ? true : undefined}
          data-sidebar-slot=""
          onMouseEnter={hover.enter}
          onMouseLeave={hover.leave}
        >
          <div className={`rail flex flex-col ${panelClass} ${motion}`} style={panelStyle} data-sidebar-panel="">
            <div {...dragRegion} className="flex h-[58px] shrink-0 items-center gap-1 px-3">
              {controls && !showsIcons && (
                <>
                  <BackButton onClose={onClose} />
                  <PageTitle title={title} />
                </>
              )}
            </div>
            {showsIcons ? (
              <div className="min-h-0 flex-1">{sidebarIcons}</div>
            ) : (
              <div className="flex min-h-0 flex-1 flex-col" style={{ width: sidebarWidth }}>
                <div className="min-h-0 flex-1 overflow-y-auto px-3 pb-6">{sidebar}</div>
                {sidebarFooter}
              </div>
            )}
          </div>
        </div>
      )}
      {hasSidebar && onResizeSidebar && (
        <ColumnResizer onResize={onResizeSidebar} onResizeStart={onResizeSidebarStart} fixed={!handleShown} />
      )}
      <div className="flex min-w-0 flex-1 flex-col">
        <header
          {...dragRegion}
          className={`shrink-0 px-4 app-titlebar-end ${headerPadding} ${
            headerCenter !== undefined
              ? "grid grid-cols-[minmax(9rem,1fr)_minmax(0,36rem)_minmax(9rem,1fr)] items-center gap-3"
              : "flex items-center gap-3"
          }`}
          style={{ minHeight: headerHeight }}
        >
          {controls ? (
            <>
              <div {...dragRegion} className="flex min-w-0 items-center gap-1 self-stretch">
                {!fullSidebar && (
                  <>
                    <BackButton onClose={onClose} />
                    <PageTitle title={title} />
                  </>
                )}
              </div>
              {headerCenter}
            </>
          ) : (
            <>
              <div {...dragRegion} className="flex min-w-0 flex-1 items-center self-stretch">
                <PageTitle title={title} />
              </div>
              {headerCenter}
              {closeButton && (
                <button
                  type="button"
                  className="ml-auto flex size-[34px] shrink-0 items-center justify-center justify-self-end rounded-md text-muted hover:bg-hover hover:text-ink"
                  title={`Close ${lowerTitle} (Esc)`}
                  aria-label={`Close ${lowerTitle}`}
                  onClick={onClose}
                >
                  <X size={20} aria-hidden="true" />
                </button>
              )}
            </>
          )}
        </header>
        <div ref={scroller} className="min-h-0 flex-1 overflow-y-auto">
          {children}
        </div>
      </div>
      {right !== undefined && <PageSidePanel>{right}</PageSidePanel>}
    </div>
  );
}

function isOpenContent(content: ReactNode): boolean {
  return content !== null && content !== undefined && content !== false;
}

// The details panel at the right edge. Closing keeps the last content
// visible while the panel narrows and drops it when the narrowing ends.
export function PageSidePanel({ children }: { children?: ReactNode }) {
  const open = isOpenContent(children);
  const [kept, setKept] = useState<ReactNode>(open ? children : null);
  const slotRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (open) {
      setKept(children);
      return;
    }
    // Without a transition (reduced motion) no end will come.
    const slot = slotRef.current;
    if (slot && parseFloat(getComputedStyle(slot).transitionDuration || "0") === 0) setKept(null);
  }, [open, children]);

  const shown = open ? children : kept;
  return (
    <div
      ref={slotRef}
      className="day-drawer h-full shrink-0 overflow-hidden"
      style={{ width: open ? sidePanelWidth : 0 }}
      onTransitionEnd={(event) => {
        if (event.target === event.currentTarget && !open) setKept(null);
      }}
    >
      {isOpenContent(shown) && (
        <aside
          {...dragRegion}
          aria-label="Details"
          className="h-full overflow-y-auto border-l border-line bg-surface px-5 py-4"
          style={{ width: sidePanelWidth }}
        >
          {shown}
        </aside>
      )}
    </div>
  );
}

export default FullWindowPage;
