// The one positioned pop-up menu: opened by the host at the pointer, kept
// inside the window, one level of submenus, and closed by any press outside
// it without that press reaching what lies underneath.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { ChevronRight } from "lucide-react";

export interface ContextMenuItem {
  // The caption, unique within one menu level.
  label: string;
  onClick?: () => void;
  // A separator line follows this item.
  divider?: boolean;
  // Makes the item a submenu parent; only one level is shown.
  children?: ContextMenuItem[];
}

export interface ContextMenuProps {
  // The pointer position in window coordinates.
  x: number;
  y: number;
  items: ContextMenuItem[];
  onClose: () => void;
}

export const menuItemHeight = 34;
export const menuWidth = 176;
export const windowMargin = 8;
export const menuPadding = 4;
export const submenuOverlap = 4;

export interface MenuPlacement {
  left: number;
  top: number;
  // Where submenus open, on whichever side has room.
  submenuLeft: number;
}

export function estimatedMenuHeight(itemCount: number): number {
  return menuItemHeight * itemCount + 2 * menuPadding;
}

export function placeContextMenu(
  x: number,
  y: number,
  height: number,
  viewport: { width: number; height: number },
): MenuPlacement {
  const { width: W, height: H } = viewport;
  const left = Math.max(windowMargin, Math.min(x, W - menuWidth - windowMargin));
  const top = Math.max(windowMargin, Math.min(y, H - height - windowMargin));
  const submenuLeft =
    left + menuWidth + menuWidth <= W - windowMargin
      ? left + menuWidth - submenuOverlap
      : Math.max(windowMargin, left - menuWidth + submenuOverlap);
  return { left, top, submenuLeft };
}

// The submenu of the parent at `index` among the top-level items.
export function placeSubmenu(
  menuTop: number,
  index: number,
  childCount: number,
  viewportHeight: number,
): { top: number; maxHeight: number } {
  const anchor = menuTop + menuPadding + menuItemHeight * index;
  const maxHeight = viewportHeight - 2 * windowMargin;
  const estimate = Math.min(estimatedMenuHeight(Math.max(childCount, 1)), maxHeight);
  const top = Math.max(windowMargin, Math.min(anchor, viewportHeight - windowMargin - estimate));
  return { top, maxHeight };
}

// How long the swallowers of a closing press may wait for their click.
export const swallowTimeoutMs = 400;

// After a press outside the menu: the click and right-click that follow it
// are swallowed once, so the press neither activates what lies under it nor
// opens another menu. The swallowers go after that press's mouse-up, at the
// next press, or after a short time, so a lost mouse-up cannot eat a later click.
export function swallowFollowingClicks(win: Window = window): void {
  const capture = { capture: true } as const;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const swallow = (event: Event) => {
    event.preventDefault();
    event.stopPropagation();
    win.removeEventListener(event.type, swallow, capture);
  };
  const remove = () => {
    win.removeEventListener("click", swallow, capture);
    win.removeEventListener("contextmenu", swallow, capture);
    win.removeEventListener("mouseup", onMouseUp, capture);
    win.removeEventListener("pointerdown", remove, capture);
    if (timer !== undefined) clearTimeout(timer);
  };
  const onMouseUp = () => {
    win.removeEventListener("mouseup", onMouseUp, capture);
    setTimeout(remove, 0);
  };
  win.addEventListener("click", swallow, capture);
  win.addEventListener("contextmenu", swallow, capture);
  win.addEventListener("mouseup", onMouseUp, capture);
  // Added while the closing press is being dispatched, so only a later press reaches it.
  win.addEventListener("pointerdown", remove, capture);
  timer = setTimeout(remove, swallowTimeoutMs);
}

function MenuButton({ item, onChoose }: { item: ContextMenuItem; onChoose: (item: ContextMenuItem) => void }) {
  return (
    <button
      type="button"
      role="menuitem"
      className="flex h-[34px] w-full items-center px-3 text-left text-[13px] text-ink hover:bg-hover focus-visible:bg-hover focus-visible:outline-none"
      data-tip={item.label}
      data-tip-cut=""
      onClick={() => onChoose(item)}
    >
      <span className="truncate">{item.label}</span>
    </button>
  );
}

function Divider() {
  return <div role="separator" className="my-1 h-px bg-line" />;
}

export function ContextMenu({ x, y, items, onClose }: ContextMenuProps) {
  const menuRef = useRef<HTMLDivElement>(null);
  const [measured, setMeasured] = useState<number | null>(null);
  const [openParent, setOpenParent] = useState<string | null>(null);
  const latestClose = useRef(onClose);
  latestClose.current = onClose;

  const viewport = { width: window.innerWidth, height: window.innerHeight };
  const height = measured ?? estimatedMenuHeight(items.length);
  const place = placeContextMenu(x, y, height, viewport);

  useLayoutEffect(() => {
    const laidOut = menuRef.current?.offsetHeight;
    if (laidOut !== undefined && laidOut > 0 && laidOut !== measured) setMeasured(laidOut);
  });

  useEffect(() => {
    const onPress = (event: MouseEvent) => {
      const menu = menuRef.current;
      if (menu && event.target instanceof Node && menu.contains(event.target)) return;
      event.preventDefault();
      event.stopPropagation();
      swallowFollowingClicks(window);
      latestClose.current();
    };
    window.addEventListener("mousedown", onPress, true);
    return () => window.removeEventListener("mousedown", onPress, true);
  }, []);

  const choose = (item: ContextMenuItem) => {
    item.onClick?.();
    onClose();
  };

  return (
    <div
      ref={menuRef}
      role="menu"
      className="fixed z-50 rounded-lg border border-line py-1 shadow-xl"
      style={{ left: place.left, top: place.top, width: menuWidth }}
    >
      {/* Behind the items, so the blur does not capture the submenu's fixed position. */}
      <div className="absolute inset-0 -z-10 rounded-lg bg-elevated/80 backdrop-blur-md backdrop-saturate-150" />
      {items.map((item, index) => {
        if (!item.children) {
          return (
            <div key={item.label}>
              <MenuButton item={item} onChoose={choose} />
              {item.divider && <Divider />}
            </div>
          );
        }
        const sub = placeSubmenu(place.top, index, item.children.length, viewport.height);
        const open = openParent === item.label;
        return (
          <div
            key={item.label}
            onMouseEnter={() => setOpenParent(item.label)}
            onMouseLeave={() => setOpenParent((current) => (current === item.label ? null : current))}
          >
            <button
              type="button"
              role="menuitem"
              aria-haspopup="menu"
              aria-expanded={open}
              className={`flex h-[34px] w-full items-center gap-2 px-3 text-left text-[13px] text-ink hover:bg-hover focus-visible:bg-hover focus-visible:outline-none ${
                open ? "bg-hover" : ""
              }`}
              data-tip={item.label}
              data-tip-cut=""
              onFocus={() => setOpenParent(item.label)}
            >
              <span className="min-w-0 flex-1 truncate">{item.label}</span>
              <ChevronRight size={13} aria-hidden="true" className="shrink-0 text-muted" />
            </button>
            {item.divider && <Divider />}
            {open && (
              <div
                role="menu"
                aria-label={item.label}
                className="fixed overflow-y-auto rounded-lg border border-line bg-elevated/95 py-1 shadow-xl"
                style={{ left: place.submenuLeft, top: sub.top, width: menuWidth, maxHeight: sub.maxHeight }}
              >
                {item.children.length === 0 ? (
                  <div className="flex h-[34px] items-center px-3 text-[13px] text-muted">No folders</div>
                ) : (
                  item.children.map((child) => (
                    <div key={child.label}>
                      <MenuButton item={{ label: child.label, onClick: child.onClick }} onChoose={choose} />
                      {child.divider && <Divider />}
                    </div>
                  ))
                )}
              </div>
            )}
          </div>
        );
      })}
    </div>
  );
}

export default ContextMenu;
