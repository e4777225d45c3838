// The context menu of an email frame inside the desktop shell, opened by the
// shell's "email-context-menu" event at a point: link, picture, selection and
// translation items for what lies there.
import { useEffect, useRef, useState } from "react";
import { ContextMenu, type ContextMenuItem } from "../core/ContextMenu";
import { errorText, inDesktopShell, useShellEvent } from "../core/shell";
import { mailtoAddress } from "./addresses";
import {
  contextTargetAt,
  copyPlainText as copyText,
  copyRichText,
  elementAtPoint,
  emailFrameAtPoint,
  frameMenuFor,
  frameSelection,
  type ContextTarget,
  type FrameMenuFunctions,
  type FrameSelection,
} from "./frames";
import { blockedImagesAttribute } from "./emailDocument";
import { cannotCopyNote, copyImage, saveImage, showImage } from "./imageActions";
import { openExternalLink } from "./links";

interface MenuState {
  x: number;
  y: number;
  target: ContextTarget | null;
  selected: FrameSelection | null;
  translate: FrameMenuFunctions | null;
}

// A remote picture that its body left blocked must not load from here either.
function withoutBlockedImage(target: ContextTarget | null, frame: Element): ContextTarget | null {
  if (!target?.image || !frame.hasAttribute(blockedImagesAttribute) || !/^https?:/i.test(target.image.src.trim())) {
    return target;
  }
  return target.link !== null ? { link: target.link, image: null } : null;
}

export function emailMenuAt(x: number, y: number): MenuState | null {
  const frame = emailFrameAtPoint(x, y);
  // The shell asks for every right-click it does not leave to the web view; only frames get this menu.
  if (!frame) return null;
  const target = withoutBlockedImage(contextTargetAt(elementAtPoint(x, y)), frame);
  const selected = frameSelection(frame);
  const menu = frameMenuFor(frame);
  const translate = menu?.canTranslate ? menu : null;
  if (!target && !selected && !translate) return null;
  return { x, y, target, selected, translate };
}


export function emailMenuItems({ target, selected, translate }: MenuState): ContextMenuItem[] {
  const groups: ContextMenuItem[][] = [];
  const link = target?.link ?? null;
  if (link !== null) {
    const address = mailtoAddress(link);
    groups.push([
      { label: "Open link", onClick: () => openExternalLink(link) },
      address !== null
        ? { label: "Copy email address", onClick: () => copyText(address) }
        : { label: "Copy link address", onClick: () => copyText(link) },
    ]);
  }
  const image = target?.image ?? null;
  if (image) {
    groups.push([
      { label: "Open image", onClick: () => showImage(image) },
      {
        label: "Save image…",
        onClick: () => {
          saveImage(image).then(
            (report) => {
              if (report !== null && report !== "Saved") showImage(image, report);
            },
            (err: unknown) => showImage(image, errorText(err)),
          );
        },
      },
      { label: "Copy image", onClick: () => copyImage(image).catch(() => showImage(image, cannotCopyNote)) },
    ]);
  }
  if (selected) {
    groups.push([
      { label: "Copy", onClick: () => void copyRichText(selected).catch(() => {}) },
      { label: "Copy as Markdown", onClick: () => copyText(selected.markdown) },
      { label: "Copy as plain text", onClick: () => copyText(selected.text) },
    ]);
  }
  if (translate) {
    const group: ContextMenuItem[] = [];
    if (selected) group.push({ label: "Translate selection", onClick: () => translate.translateSelection(selected.text) });
    group.push({ label: translate.wholeLabel, onClick: () => translate.translateWhole() });
    groups.push(group);
  }
  return groups.flatMap((group, i) =>
    group.map((item, j) => (j === group.length - 1 && i < groups.length - 1 ? { ...item, divider: true } : item)),
  );
}

export function EmailContextMenu() {
  const [menu, setMenu] = useState<MenuState | null>(null);

  useShellEvent<{ x?: unknown; y?: unknown }>("email-context-menu", (payload) => {
    if (!inDesktopShell() || !payload || typeof payload.x !== "number" || typeof payload.y !== "number") return;
    setMenu(emailMenuAt(payload.x, payload.y));
  });

  if (!menu) return null;
  return <ReaderMenu x={menu.x} y={menu.y} items={emailMenuItems(menu)} onClose={() => setMenu(null)} />;
}

// A menu over the reader that takes every press until it closes, including
// presses over an email frame (whose document the window's listeners never
// hear), and closes on Escape.
export function ReaderMenu({ x, y, items, onClose }: { x: number; y: number; items: ContextMenuItem[]; onClose: () => void }) {
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      event.stopPropagation();
      event.stopImmediatePropagation();
      close.current();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);

  return (
    <>
      <div
        aria-hidden
        className="fixed inset-0 z-50"
        onMouseDown={onClose}
        onContextMenu={(event) => {
          event.preventDefault();
          onClose();
        }}
      />
      <ContextMenu x={x} y={y} items={items} onClose={onClose} />
    </>
  );
}
