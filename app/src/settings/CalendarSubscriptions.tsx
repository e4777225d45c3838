// Subscribed calendars: published links (holidays, sports, a colleague's
// calendar) that the engine reads every hour and the calendar shows beside
// the user's own, read-only.
import { useEffect, useRef, useState } from "react";
import type { FormEvent } from "react";
import { Loader2, X } from "lucide-react";
import { IconButton } from "../core/IconButton";
import { sidecar } from "../core/sidecar";
import { linkHost } from "./calendarFiles";
import { Card, ErrorLine, smallButtonClass } from "./blocks";

export interface CalendarSubscription {
  id: string;
  name: string;
  url: string;
  error?: string;
}

const message = (e: unknown) => (e instanceof Error ? e.message : String(e));

export function CalendarSubscriptions() {
  const [list, setList] = useState<CalendarSubscription[] | null>(null);
  const [link, setLink] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  const load = () =>
    sidecar.call<{ subscriptions: CalendarSubscription[] }>("calendar.subscriptions").then(
      (answer) => {
        if (live.current) setList(answer.subscriptions);
      },
      (e: unknown) => {
        if (live.current) setError(message(e));
      },
    );

  useEffect(() => {
    void load();
  }, []);

  const subscribe = (event: FormEvent) => {
    event.preventDefault();
    const url = link.trim();
    if (url === "" || busy) return;
    setError(null);
    setBusy(true);
    sidecar
      .call("calendar.subscribe", { url })
      .then(
        () => {
          if (!live.current) return;
          setLink("");
          return load();
        },
        (e: unknown) => {
          if (live.current) setError(message(e));
        },
      )
      .finally(() => {
        if (live.current) setBusy(false);
      });
  };

  const unsubscribe = (id: string) => {
    setError(null);
    sidecar.call("calendar.unsubscribe", { id }).then(
      () => load(),
      (e: unknown) => {
        if (live.current) setError(message(e));
      },
    );
  };

  return (
    <Card>
      <div className="px-4 py-3">
        <div className="text-sm text-ink">Subscribed calendars</div>
        <div className="mt-0.5 text-xs text-muted">
          Public holidays, sports, a colleague's shared calendar: paste its link. Quillpost reads it every hour and shows
          it beside your own, read-only.
        </div>
      </div>
      {(list ?? []).map((s) => (
        <div key={s.id} data-subscription="" className="flex items-center gap-3 py-2.5 pr-4 pl-4 hover:bg-hover/40">
          <div className="min-w-0 flex-1">
            <div className="truncate text-sm text-ink">{s.name}</div>
            {s.error ? (
              <div className="mt-0.5 text-xs text-danger">Last read failed: {s.error}</div>
            ) : (
              <div className="mt-0.5 truncate text-xs text-muted">{linkHost(s.url)}</div>
            )}
          </div>
          <IconButton label={`Unsubscribe from ${s.name}`} icon={X} onClick={() => unsubscribe(s.id)} />
        </div>
      ))}
      <form className="flex items-center gap-2 px-4 py-3" onSubmit={subscribe}>
        <input
          type="text"
          aria-label="Calendar link"
          placeholder="webcal:// or https:// link to a calendar"
          spellCheck={false}
          className="min-w-0 flex-1 rounded-md border border-line bg-canvas px-2 py-1 text-sm text-ink outline-none focus:border-accent"
          value={link}
          onChange={(e) => setLink(e.target.value)}
        />
        <button type="submit" className={smallButtonClass} disabled={link.trim() === "" || busy}>
          {busy && <Loader2 aria-hidden size={12} className="animate-spin" />}
          Subscribe
        </button>
      </form>
      <ErrorLine error={error} />
    </Card>
  );
}
