// The page boot, shared by the main window and the reminder window: prepare
// the document, apply the stored look, take the shell's date patterns, then
// render the reminder card or the application.
import { StrictMode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { setDateFormats } from "../core/dates";
import { inDesktopShell } from "../core/shell";
import { bridgeInvoke } from "../core/shell/bridge";
import { sidecar } from "../core/sidecar";
import { initScheme, initTheme } from "../core/theme";
import { TooltipLayer } from "../core/TooltipLayer";
import { WindowControls } from "../core/WindowControls";
import { reminderCardFromUrl, type ReminderCard } from "../calendar/reminderCard";
import { ReminderWindow } from "../calendar/ReminderWindow";
import { askAccountOnWelcome } from "./accountCheck";
import { AppRoot } from "./AppRoot";
import { loadMailboxScreen } from "./ConnectionGate";

// How long the reminder card and the screens behind the start screen wait for the shell's date patterns.
export const dateFormatsWaitMs = 1500;

export function usesWindowControls(inShell: boolean, userAgent: string): boolean {
  return inShell && (/windows/i.test(userAgent) || (/linux/i.test(userAgent) && !/android/i.test(userAgent)));
}

export function applyTitleBarMode(root: HTMLElement, inShell: boolean, userAgent: string): void {
  if (inShell && /mac/i.test(userAgent)) root.dataset.titlebar = "overlay";
  if (usesWindowControls(inShell, userAgent)) root.dataset.titlebar = "controls";
}

// Apple's names for its system font. Elsewhere no font is called so, yet
// WebKitGTK asks fontconfig for each of them anyway, once for every size and
// weight the page uses: those misses were most of the mailbox's first layout.
const appleSystemFontNames = new Set(["-apple-system", "blinkmacsystemfont"]);

// The font stack without Apple's system font names, or null when it has none.
export function withoutAppleSystemFonts(stack: string): string | null {
  const families = stack.split(",").map((f) => f.trim());
  const kept = families.filter((f) => !appleSystemFontNames.has(f.replace(/^["']|["']$/g, "").toLowerCase()));
  return kept.length === families.length || kept.length === 0 ? null : kept.join(", ");
}

// Off Apple systems, the sans-serif stack loses those names: the font shown is
// the same, as they stand for no font there.
export function dropAppleSystemFonts(root: HTMLElement, userAgent: string): void {
  if (/mac|iphone|ipad/i.test(userAgent)) return;
  const stack = withoutAppleSystemFonts(getComputedStyle(root).getPropertyValue("--font-sans"));
  if (stack) root.style.setProperty("--font-sans", stack);
}

const editable = 'input, textarea, [contenteditable="true"], [contenteditable=""]';

// The web view's own menu only over selected text or in a text field.
export function suppressWebViewContextMenu(doc: Document): void {
  doc.addEventListener("contextmenu", (event) => {
    const target = event.target;
    if (target instanceof Element && target.closest(editable)) return;
    const selection = doc.getSelection();
    if (!selection || selection.isCollapsed) event.preventDefault();
  });
}

// Takes the shell's date patterns, waiting at most `waitMs`; a failure, a
// late answer, or a page outside the shell leaves the page's own formatting.
export async function loadDateFormats(inShell: boolean, waitMs = dateFormatsWaitMs): Promise<void> {
  if (!inShell) return;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeUp = new Promise<"late">((resolve) => {
    timer = setTimeout(() => resolve("late"), waitMs);
  });
  try {
    // Straight to the bridge, as the handshake: no wait for the command module's fetch.
    const answer = await Promise.race([bridgeInvoke("date_formats"), timeUp]);
    if (answer !== "late") setDateFormats(answer);
  } catch {
    // the page's own formatting
  } finally {
    clearTimeout(timer);
  }
}

export function bootReminderCard(search: string): ReminderCard | null {
  return reminderCardFromUrl(search);
}

export interface BootOptions {
  doc?: Document;
  search?: string;
  userAgent?: string;
}

export async function bootPage(options: BootOptions = {}): Promise<Root> {
  const doc = options.doc ?? document;
  const userAgent = options.userAgent ?? navigator.userAgent;
  const inShellAtBoot = inDesktopShell();
  applyTitleBarMode(doc.documentElement, inShellAtBoot, userAgent);
  dropAppleSystemFonts(doc.documentElement, userAgent);
  if (inShellAtBoot) suppressWebViewContextMenu(doc);
  initTheme();
  initScheme();
  const element = doc.getElementById("root");
  if (!element) throw new Error("#root not found");
  const card = bootReminderCard(options.search ?? window.location.search);
  // The application's connection does not wait for the date patterns and the
  // first render: the handshake, the socket and the welcome go meanwhile.
  if (!card) {
    sidecar.start();
    askAccountOnWelcome();
    loadMailboxScreen().catch(() => {}); // the gate asks again
  }
  // The reminder card shows times at once; the application's start screen
  // goes up meanwhile, and its gate holds the screens with dates until then.
  const datesLoaded = loadDateFormats(inShellAtBoot);
  if (card) await datesLoaded;
  const root = createRoot(element);
  root.render(
    <StrictMode>
      {card ? (
        <>
          <ReminderWindow card={card} />
          <TooltipLayer />
        </>
      ) : (
        <>
          <AppRoot datesLoaded={datesLoaded} />
          <TooltipLayer />
          {usesWindowControls(inShellAtBoot, userAgent) && <WindowControls />}
        </>
      )}
    </StrictMode>,
  );
  return root;
}
