// Keyboard focus after a click into a message: it goes back to the thread view
// as soon as the frame's selection stops changing, so the screen's keys work
// again; and the copy key copies a selection made inside a frame.
import { useEffect, type RefObject } from "react";
import { isMac } from "../core/keymap";
import { copyRichText, frameSelection } from "./frames";

export const focusCheckMs = 150;

const isEmailFrame = (el: Element | null): el is HTMLIFrameElement =>
  el !== null && el.localName === "iframe" && el.hasAttribute("data-email-frame");

function selectedText(frame: HTMLIFrameElement): string {
  try {
    return frame.contentWindow?.getSelection()?.toString() ?? "";
  } catch {
    return "";
  }
}

export function isCopyKey(event: KeyboardEvent, mac = isMac): boolean {
  const command = mac ? event.metaKey && !event.ctrlKey : event.ctrlKey && !event.metaKey;
  return command && !event.shiftKey && !event.altKey && event.key.toLowerCase() === "c";
}

export function useFrameFocusReturn(container: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    let previous: string | null = null;
    const timer = setInterval(() => {
      const active = document.activeElement;
      if (!isEmailFrame(active)) {
        previous = null;
        return;
      }
      const text = selectedText(active);
      if (text === "" || text === previous) {
        container.current?.focus({ preventScroll: true });
        previous = null;
      } else {
        previous = text;
      }
    }, focusCheckMs);

    const onKey = (event: KeyboardEvent) => {
      if (!isCopyKey(event)) return;
      const own = document.getSelection();
      if (own && !own.isCollapsed && own.toString() !== "") return;
      for (const el of Array.from(document.querySelectorAll("iframe[data-email-frame]"))) {
        const selected = frameSelection(el as HTMLIFrameElement);
        if (!selected) continue;
        event.preventDefault();
        void copyRichText(selected).catch(() => {});
        return;
      }
    };
    window.addEventListener("keydown", onKey);
    return () => {
      clearInterval(timer);
      window.removeEventListener("keydown", onKey);
    };
  }, [container]);
}
