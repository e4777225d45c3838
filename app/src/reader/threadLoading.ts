// Loading one thread: the stored copy first, then the live one, then the
// embedded pictures; which messages are open; re-reading when the host says
// the thread changed. Answers for an earlier thread are dropped.
import { useCallback, useEffect, useRef, useState } from "react";
import { errorText } from "../core/shell";
import { fetchCachedThread, fetchThread, fetchThreadImages, type ThreadMessage } from "./readerSidecar";

export interface ThreadView {
  // null while nothing has arrived.
  messages: ThreadMessage[] | null;
  expanded: ReadonlySet<string>;
  // Shown instead of the thread.
  error: string | null;
  // The live copy failed or came back empty, and the stored copy is shown.
  offline: boolean;
}

const initialView: ThreadView = { messages: null, expanded: new Set(), error: null, offline: false };

const lastId = (list: readonly ThreadMessage[]): string | null => list[list.length - 1]?.id ?? null;

// The open messages once the live copy replaces what was shown: those still
// there stay open; a newer last message opens, and takes the place of the old
// last one when that was the only open message.
export function liveExpansion(
  expanded: ReadonlySet<string>,
  live: readonly ThreadMessage[],
  cachedIds: ReadonlySet<string>,
  cachedLast: string | null,
): Set<string> {
  const ids = new Set(live.map((m) => m.id));
  const kept = new Set([...expanded].filter((id) => ids.has(id)));
  const last = lastId(live);
  if (last !== null && (kept.size === 0 || !cachedIds.has(last))) {
    if (kept.size === 1 && cachedLast !== null && kept.has(cachedLast)) kept.delete(cachedLast);
    kept.add(last);
  }
  return kept;
}

// A re-read copy keeps the pictures already shown for a message whose live
// copy has them pending again.
export function mergeReread(shown: readonly ThreadMessage[], live: readonly ThreadMessage[]): ThreadMessage[] {
  const byId = new Map(shown.map((m) => [m.id, m]));
  return live.map((m) => {
    const before = byId.get(m.id);
    if (!before || before.imagesPending || !m.imagesPending) return m;
    return { ...m, html: before.html, imagesPending: undefined };
  });
}

export function withImages(messages: readonly ThreadMessage[], images: Record<string, string>): ThreadMessage[] {
  return messages.map((m) => {
    if (!m.imagesPending) return m;
    const html = typeof images[m.id] === "string" ? images[m.id]! : m.html;
    return { ...m, html, imagesPending: undefined };
  });
}

interface Load {
  threadId: string;
  // The stored copy once it answered (a failure counts as empty).
  cached: ThreadMessage[] | null;
  cachedIds: Set<string>;
  cachedLast: string | null;
  cachedShown: boolean;
  liveShown: boolean;
  // The live copy could not be shown: empty, or the failure's text.
  liveMissing: { error: string | null } | null;
}

export function useThreadMessages(threadId: string, refreshKey: string | undefined) {
  const [view, setView] = useState<ThreadView>(initialView);
  const load = useRef<Load | null>(null);
  const viewRef = useRef(view);
  viewRef.current = view;

  const current = (l: Load) => load.current === l;

  const fetchImages = useCallback((l: Load, messages: readonly ThreadMessage[]) => {
    if (!messages.some((m) => m.imagesPending)) return;
    fetchThreadImages(l.threadId)
      .catch(() => ({}) as Record<string, string>)
      .then((images) => {
        if (!current(l)) return;
        setView((v) => (v.messages ? { ...v, messages: withImages(v.messages, images ?? {}) } : v));
      });
  }, []);

  useEffect(() => {
    const l: Load = { threadId, cached: null, cachedIds: new Set(), cachedLast: null, cachedShown: false, liveShown: false, liveMissing: null };
    load.current = l;
    setView(initialView);

    const showCached = (offline: boolean) => {
      const cached = l.cached ?? [];
      l.cachedIds = new Set(cached.map((m) => m.id));
      l.cachedLast = lastId(cached);
      l.cachedShown = true;
      setView({ messages: cached, expanded: new Set(l.cachedLast ? [l.cachedLast] : []), error: null, offline });
    };
    // The live copy is missing and the stored one has answered: decide.
    const settleMissingLive = () => {
      if (!l.liveMissing || l.cached === null) return;
      if (l.cached.length > 0) {
        if (!l.cachedShown) showCached(true);
        else setView((v) => ({ ...v, offline: true }));
      } else if (l.liveMissing.error !== null) {
        setView({ ...initialView, error: l.liveMissing.error });
      } else {
        setView({ ...initialView, messages: [] });
      }
    };

    fetchCachedThread(threadId)
      .catch(() => [] as ThreadMessage[])
      .then((list) => {
        if (!current(l) || l.liveShown) return;
        l.cached = Array.isArray(list) ? list : [];
        if (l.liveMissing) settleMissingLive();
        else if (l.cached.length > 0) showCached(false);
      });

    fetchThread(threadId).then(
      (list) => {
        if (!current(l)) return;
        const live = Array.isArray(list) ? list : [];
        if (live.length === 0) {
          l.liveMissing = { error: null };
          settleMissingLive();
          return;
        }
        l.liveShown = true;
        setView((v) => ({
          messages: live,
          expanded: liveExpansion(v.expanded, live, l.cachedIds, l.cachedLast),
          error: null,
          offline: false,
        }));
        fetchImages(l, live);
      },
      (err: unknown) => {
        if (!current(l)) return;
        l.liveMissing = { error: errorText(err) };
        settleMissingLive();
      },
    );
    return () => {
      if (load.current === l) load.current = null;
    };
  }, [threadId, fetchImages]);

  // A later key for the same thread re-reads its live copy; the first does nothing.
  const keys = useRef<{ threadId: string; key: string | undefined } | null>(null);
  useEffect(() => {
    const previous = keys.current;
    keys.current = { threadId, key: refreshKey };
    if (!previous || previous.threadId !== threadId || previous.key === refreshKey) return;
    const l = load.current;
    if (!l) return;
    fetchThread(threadId).then(
      (list) => {
        if (!current(l) || !Array.isArray(list) || list.length === 0) return;
        l.liveShown = true;
        const shown = viewRef.current.messages ?? [];
        const merged = mergeReread(shown, list);
        const shownIds = new Set(shown.map((m) => m.id));
        const last = lastId(merged);
        setView((v) => {
          const expanded = new Set(v.expanded);
          if (last !== null && !shownIds.has(last)) expanded.add(last);
          return { messages: merged, expanded, error: null, offline: false };
        });
        fetchImages(l, merged);
      },
      () => {},
    );
  }, [threadId, refreshKey, fetchImages]);

  const toggle = useCallback((id: string) => {
    setView((v) => {
      const expanded = new Set(v.expanded);
      if (expanded.has(id)) expanded.delete(id);
      else expanded.add(id);
      return { ...v, expanded };
    });
  }, []);

  return { ...view, toggle };
}
