// The screen's one composer window: opening, closing, minimising and docking
// it, and how it steps aside when the view changes or a thread opens.
import { useCallback, useEffect, useRef, useState } from "react";
import type { Mailbox } from "../model/Mailbox";
import {
  composerAfterThreadOpened,
  composerAfterViewChange,
  dockedComposer,
  minimisedComposer,
  openedComposer,
  restoredComposer,
  type ComposerMode,
  type ComposerTarget,
  type ComposerWindow,
} from "./composerWindow";

export interface ComposerWindowControls {
  window: ComposerWindow | null;
  // Open and not minimised.
  shown: boolean;
  open: (mode?: ComposerMode, target?: ComposerTarget) => void;
  close: () => void;
  minimise: () => void;
  dock: () => void;
  restore: () => void;
}

export function useComposerWindow(box: Mailbox, narrow: boolean, openId: string | undefined): ComposerWindowControls {
  const [composer, setComposer] = useState<ComposerWindow | null>(null);
  const narrowRef = useRef(narrow);
  narrowRef.current = narrow;
  const threadOpen = openId !== undefined;

  // A view change makes room for the new list.
  useEffect(
    () => box.onViewChange(() => setComposer((w) => (w ? composerAfterViewChange(w, narrowRef.current) : w))),
    [box],
  );
  useEffect(() => {
    if (openId) setComposer((w) => (w ? composerAfterThreadOpened(w) : w));
  }, [openId]);

  const open = useCallback(
    (mode: ComposerMode = "new", target?: ComposerTarget) => setComposer((w) => openedComposer(w, mode, target)),
    [],
  );
  // A row of the Drafts view opens in a composer; reading the draft into it
  // comes with the composer's draft flow.
  useEffect(() => box.onOpenDraft(() => open()), [box, open]);

  const close = useCallback(() => setComposer(null), []);
  const minimise = useCallback(() => setComposer((w) => (w ? minimisedComposer(w) : w)), []);
  const dock = useCallback(() => setComposer((w) => (w ? dockedComposer(w, threadOpen) : w)), [threadOpen]);
  const restore = useCallback(() => setComposer((w) => (w ? restoredComposer(w, narrowRef.current) : w)), []);
  return { window: composer, shown: composer !== null && composer.size !== "min", open, close, minimise, dock, restore };
}
