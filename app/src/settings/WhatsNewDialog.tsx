// The what's-new page: the release notes of every version up to the running
// one, opened by itself after an update and on request. While it is open it
// takes every key but Tab before the rest of the page sees it.
import { useEffect, useRef, useState } from "react";
import { Sparkles } from "lucide-react";
import { FullWindowPage } from "../core/FullWindowPage";
import { WhatsNewItem } from "./WhatsNewItem";
import { compareVersions, formatReleaseDate, releaseNotes, releaseNotesSince, releaseNotesUpTo, type ReleaseNote } from "./releaseNotes";
import { appVersion, seenVersion, setSeenVersion, showEvent, whatsNewEvent } from "./whatsNew";

interface OpenPage {
  entries: ReleaseNote[];
  fresh: ReadonlySet<string>;
  selected: string;
  running: string | null;
}

export function WhatsNewDialog() {
  const [page, setPage] = useState<OpenPage | null>(null);

  useEffect(() => {
    let live = true;
    // Once per mount: after an update, the versions not seen yet.
    void appVersion().then((running) => {
      if (!live || !running) return;
      const seen = seenVersion();
      if (seen !== null && compareVersions(seen, running) >= 0) return;
      const fresh = releaseNotesSince(releaseNotes, running, seen);
      if (fresh.length === 0) {
        setSeenVersion(running);
        return;
      }
      setPage({
        entries: releaseNotesUpTo(running),
        fresh: new Set(fresh.map((n) => n.version)),
        selected: fresh[0].version,
        running,
      });
    });
    const onRequest = () => {
      void appVersion().then((running) => {
        if (!live) return;
        const entries = releaseNotesUpTo(running);
        if (entries.length > 0) setPage({ entries, fresh: new Set(), selected: entries[0].version, running });
      });
    };
    window.addEventListener(whatsNewEvent, onRequest);
    return () => {
      live = false;
      window.removeEventListener(whatsNewEvent, onRequest);
    };
  }, []);

  if (!page) return null;
  return <WhatsNewPage page={page} onSelect={(selected) => setPage({ ...page, selected })} onClose={() => setPage(null)} />;
}

function WhatsNewPage({
  page,
  onSelect,
  onClose,
}: {
  page: OpenPage;
  onSelect: (version: string) => void;
  onClose: () => void;
}) {
  const { entries, fresh, running } = page;
  const index = Math.max(
    0,
    entries.findIndex((n) => n.version === page.selected),
  );
  const entry = entries[index];
  const older = entries[index + 1];
  const selectedButton = useRef<HTMLButtonElement>(null);

  const close = (target?: string) => {
    if (running) setSeenVersion(running);
    onClose();
    if (target !== undefined) window.dispatchEvent(new CustomEvent(showEvent, { detail: target }));
  };
  const latest = useRef({ close, onSelect, index, entries });
  latest.current = { close, onSelect, index, entries };

  // The focus moves in while the page is open and goes back where it was.
  useEffect(() => {
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    selectedButton.current?.focus();
    return () => before?.focus();
  }, []);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Tab") return;
      e.stopPropagation();
      const { close: shut, onSelect: select, index: at, entries: list } = latest.current;
      if (e.key === "Escape") {
        e.preventDefault();
        shut();
      } else if (e.key === "ArrowDown" || e.key === "ArrowRight") {
        e.preventDefault();
        select(list[Math.min(at + 1, list.length - 1)].version);
      } else if (e.key === "ArrowUp" || e.key === "ArrowLeft") {
        e.preventDefault();
        select(list[Math.max(at - 1, 0)].version);
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);

  useEffect(() => {
    if (selectedButton.current && document.activeElement?.closest("[data-versions]")) selectedButton.current.focus();
  }, [entry.version]);

  const isFresh = fresh.has(entry.version);
  const versions = (
    <nav aria-label="Versions" data-versions="" className="flex flex-col gap-0.5 pt-1">
      {entries.map((n) => {
        const current = n.version === entry.version;
        return (
          <button
            key={n.version}
            ref={current ? selectedButton : undefined}
            type="button"
            aria-current={current ? "true" : undefined}
            onClick={() => onSelect(n.version)}
            className={`flex items-center gap-2 rounded-md px-2.5 py-1.5 text-left text-sm ${
              current ? "bg-selected font-medium text-ink" : "text-muted hover:bg-hover hover:text-ink"
            }`}
          >
            <span>{n.version}</span>
            {n.date && <span className="text-xs text-muted opacity-70">{formatReleaseDate(n.date, false)}</span>}
            {fresh.has(n.version) && (
              <span role="img" aria-label="new" className="ml-auto size-1.5 rounded-full bg-accent" />
            )}
          </button>
        );
      })}
    </nav>
  );

  return (
    <div role="dialog" aria-modal="true" aria-label="What's new">
      <FullWindowPage title="What's new" onClose={() => close()} sidebar={versions}>
        <article key={entry.version} className="anim-overlay-in mx-auto w-full max-w-[680px] px-8 pt-6 pb-16">
          <p className="flex items-center gap-1.5 text-xs font-medium text-accent">
            <Sparkles size={14} aria-hidden />
            {isFresh ? "New since you last looked" : "What's new"}
          </p>
          <h2 className="mt-2 text-2xl font-semibold tracking-tight text-ink">Quillpost {entry.version}</h2>
          {entry.date && <p className="mt-1 text-sm text-muted">{formatReleaseDate(entry.date, true)}</p>}
          {entry.intro.map((line, i) => (
            <p key={i} className="mt-4 text-sm text-ink">
              {line}
            </p>
          ))}
          <ul className="mt-6 flex flex-col gap-5">
            {entry.items.map((item, i) => (
              <WhatsNewItem key={i} item={item} onShow={(target) => close(target)} />
            ))}
          </ul>
          <footer className="mt-10 flex items-center justify-between gap-4 border-t border-line pt-4 text-xs text-muted">
            <span>↑ ↓ for other versions · Esc to close</span>
            {older && (
              <button type="button" className="text-sm font-medium text-accent" onClick={() => onSelect(older.version)}>
                Quillpost {older.version} →
              </button>
            )}
          </footer>
        </article>
      </FullWindowPage>
    </div>
  );
}
