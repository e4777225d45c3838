// The screen's composer host for as long as the screen is mounted: it hears
// view changes, an opened thread and the Drafts view's rows, and the screen
// reads its window and countdown.
import { useEffect, useRef, useState } from "react";
import type { PromptConfig } from "../../core/PromptDialog";
import type { Mailbox } from "../model/Mailbox";
import { useStore } from "../model/store";
import { ComposerHost, registerComposerHost, type ComposerHostState } from "./composerHost";

export interface ComposerControls extends ComposerHostState {
  host: ComposerHost;
  // Open and not minimised.
  shown: boolean;
}

export function useComposerHost(box: Mailbox, narrow: boolean, openId: string | undefined, ask: (config: PromptConfig) => void): ComposerControls {
  const env = useRef({ narrow, threadOpen: openId !== undefined, ask });
  env.current = { narrow, threadOpen: openId !== undefined, ask };
  const [host] = useState(
    () =>
      new ComposerHost(box, {
        narrow: () => env.current.narrow,
        threadOpen: () => env.current.threadOpen,
        ask: (config) => env.current.ask(config),
      }),
  );
  useEffect(() => {
    const unregister = registerComposerHost(box, host);
    host.start();
    return () => {
      host.end();
      unregister();
    };
  }, [box, host]);
  // A view change makes room for the new list.
  useEffect(() => box.onViewChange(() => host.viewChanged()), [box, host]);
  // In the Drafts view a row opens its draft in a composer.
  useEffect(() => box.onOpenDraft((threadId) => host.openDraft(threadId)), [box, host]);
  useEffect(() => {
    if (openId) host.threadOpened();
  }, [openId, host]);
  const state = useStore(host.store);
  return { ...state, host, shown: state.window !== null && state.window.size !== "min" };
}
