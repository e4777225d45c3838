// The screen's arrangement, left to right: the rail with its resize handle,
// the main column (header, banners, and the work area where list, reader and
// composer share the width) and, in wide windows, the day drawer. Everything
// in it comes as a slot; the layout state comes from `useMailboxLayout`.
import { useRef, type CSSProperties, type ReactNode, type RefObject } from "react";
import { ColumnResizer } from "../../core/ColumnResizer";
import { RailCompactContext } from "../sidebar/railCompact";
import { DayDrawer } from "./DayDrawer";
import { arrangePanes, composeFractionAfterDrag, hoverStripWidth, listFractionAfterDrag, type ComposerSize } from "./layout";
import type { MailboxLayout } from "./useMailboxLayout";

export interface MailboxFrameProps {
  layout: MailboxLayout;
  rail: ReactNode;
  header: ReactNode;
  banners: ReactNode;
  list: ReactNode;
  // Present while a thread is open.
  reader: ReactNode | null;
  // Present while a composer window exists (kept, hidden, while minimised).
  composer: ReactNode | null;
  composerSize: ComposerSize;
  composerOver: boolean;
  fullView: boolean;
  drawer: ReactNode;
  drawerShown: boolean;
  // Drawn above the layout: toasts, bars, dialogs.
  overlays?: ReactNode;
}

// A pane's flex share; a pane with none is collapsed and inert.
function paneProps(share: number, still: boolean, minWidth = 0): { style: CSSProperties; className: string; inert?: "" } {
  return {
    style: { flexGrow: share, flexShrink: 1, flexBasis: 0, minWidth },
    className: `relative min-h-0 overflow-hidden ${still ? "" : "grow-motion"}`,
    ...(share === 0 ? { inert: "" as const } : {}),
  };
}

function Rail({ layout, children }: { layout: MailboxLayout; children: ReactNode }) {
  const { railMode, hover, prefs, resizing } = layout;
  const width = prefs.foldersWidth;
  const floating = hover.floating;
  const open = hover.open;
  const motion = resizing ? "" : "pane-motion";

  let panelClass = "h-full";
  let panelStyle: CSSProperties = { width: layout.railWidth };
  if (railMode === "icons" && floating) {
    panelClass = `absolute inset-y-0 left-0 transition-[width,box-shadow] duration-200 ease-out ${open ? "shadow-2xl" : ""}`;
    panelStyle = { width: open ? width : layout.railWidth };
  } else if (railMode === "hidden") {
    panelClass = `absolute top-2 bottom-2 left-2 overflow-hidden rounded-xl border border-line transition-[transform,box-shadow] duration-200 ease-out ${
      open ? "shadow-2xl" : ""
    }`;
    panelStyle = { width, transform: open ? "none" : `translateX(${-(width + 16)}px)`, visibility: floating ? undefined : "hidden" };
  }
  const hiddenAway = railMode === "hidden" && !open;

  return (
    <>
      {railMode === "hidden" && layout.hoverExpand && (
        <div
          className="fixed inset-y-0 left-0 z-40"
          style={{ width: hoverStripWidth }}
          onMouseEnter={hover.enter}
          onMouseLeave={hover.leave}
          data-rail-hover-strip=""
        />
      )}
      <div
        className={`relative shrink-0 ${motion} ${floating ? "z-40" : ""}`}
        style={{ width: layout.railWidth }}
        onMouseEnter={hover.enter}
        onMouseLeave={hover.leave}
        aria-hidden={hiddenAway ? true : undefined}
        {...(hiddenAway ? { inert: "" } : {})}
        data-rail-mode={railMode}
      >
        <nav aria-label="Folders" className={`rail ${railMode === "hidden" ? "" : "border-r border-line"} ${panelClass}`} style={panelStyle}>
          <div className="h-full" style={{ width: layout.compact ? undefined : width }}>
            <RailCompactContext.Provider value={layout.compact}>{children}</RailCompactContext.Provider>
          </div>
        </nav>
      </div>
      <ColumnResizer
        onResize={layout.resizeRail}
        onResizeStart={layout.resizeRailStart}
        onResizeEnd={layout.resizeEnd}
        fixed={railMode === "hidden" || open}
      />
    </>
  );
}

export function MailboxFrame(props: MailboxFrameProps) {
  const { layout } = props;
  const listRef = useRef<HTMLElement>(null);
  const readerRef = useRef<HTMLElement>(null);
  const composerRef = useRef<HTMLElement>(null);
  const threadOpen = props.reader !== null;
  const composerShown = props.composer !== null && props.composerSize !== "min";
  const panes = arrangePanes({
    threadOpen,
    composerShown,
    narrow: layout.narrow,
    fullView: props.fullView,
    over: props.composerOver,
    composerSize: props.composerSize,
    listFraction: layout.prefs.listFraction,
    composeFraction: layout.prefs.composeFraction,
  });
  const still = layout.resizing;
  const width = (ref: RefObject<HTMLElement | null>) => ref.current?.getBoundingClientRect().width ?? 0;

  const resizeList = (dx: number) => {
    const next = listFractionAfterDrag(width(listRef), width(readerRef), dx);
    if (next !== null) layout.setListFraction(next);
  };
  const resizeComposer = (dx: number) => {
    const left = threadOpen ? readerRef : listRef;
    const next = composeFractionAfterDrag(width(left), width(composerRef), dx);
    if (next !== null) layout.setComposeFraction(next);
  };

  const list = paneProps(panes.list, still, panes.listMinWidth);
  const reader = paneProps(panes.reader, still);
  const composer = paneProps(panes.composer, still);

  return (
    <div className="flex h-full min-h-0 bg-canvas text-ink">
      <Rail layout={layout}>{props.rail}</Rail>
      <div className="flex min-w-0 flex-1 flex-col">
        {props.header}
        {props.banners}
        <div className="flex min-h-0 flex-1" data-work-area="">
          <section ref={listRef} aria-label="List" {...list}>
            {props.list}
          </section>
          {panes.listHandle && <ColumnResizer onResize={resizeList} onResizeStart={layout.resizeStart} onResizeEnd={layout.resizeEnd} />}
          {threadOpen && (
            <section
              ref={readerRef}
              aria-label="Reader pane"
              {...reader}
              className={`${reader.className} ${panes.reader > 0 && panes.list > 0 ? "border-l border-line" : ""}`}
            >
              {props.reader}
            </section>
          )}
          {panes.composeHandle && (
            <ColumnResizer onResize={resizeComposer} onResizeStart={layout.resizeStart} onResizeEnd={layout.resizeEnd} />
          )}
          {props.composer !== null && (
            <section
              ref={composerRef}
              aria-label="Composer pane"
              {...composer}
              className={`${composer.className} ${panes.composer > 0 && panes.composer < 1 ? "border-l border-line" : ""}`}
              hidden={!composerShown}
            >
              {props.composer}
            </section>
          )}
        </div>
      </div>
      {!layout.narrow && <DayDrawer shown={props.drawerShown}>{props.drawer}</DayDrawer>}
      {props.overlays}
    </div>
  );
}
