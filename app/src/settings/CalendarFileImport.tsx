// Importing an .ics file: its events become ordinary events in one of the
// user's calendars, without emailing anyone.
import { useEffect, useRef, useState } from "react";
import { Loader2 } from "lucide-react";
import { sidecar } from "../core/sidecar";
import type { CalendarImportTarget } from "./CalendarSettings";
import type { CalendarImportCounts } from "./calendarFiles";
import { calendarFileMaxBytes, countIcsEvents, importResultText } from "./calendarFiles";
import { Card, Row, SmallButton } from "./blocks";

interface ChosenFile {
  name: string;
  ics: string;
  count: number;
}

const message = (e: unknown) => (e instanceof Error ? e.message : String(e));

export function CalendarFileImport({ targets }: { targets: readonly CalendarImportTarget[] }) {
  const input = useRef<HTMLInputElement>(null);
  const [file, setFile] = useState<ChosenFile | null>(null);
  const [target, setTarget] = useState<number | null>(targets[0]?.id ?? null);
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  if (targets.length === 0) return null;
  const chosenTarget = target ?? targets[0].id;

  const choose = (picked: File | undefined) => {
    setResult(null);
    setError(null);
    // Emptied so that choosing the same file again reads it again.
    if (input.current) input.current.value = "";
    if (!picked) return;
    if (picked.size > calendarFileMaxBytes) {
      setError("The file is larger than 5 MB.");
      return;
    }
    picked.text().then(
      (ics) => {
        if (live.current) setFile({ name: picked.name, ics, count: countIcsEvents(ics) });
      },
      (e: unknown) => {
        if (live.current) setError(message(e));
      },
    );
  };

  const runImport = () => {
    if (!file || busy) return;
    setBusy(true);
    setError(null);
    setResult(null);
    sidecar
      .call<CalendarImportCounts>("calendar.import", { accountId: chosenTarget, ics: file.ics })
      .then(
        (counts) => {
          if (!live.current) return;
          const label = targets.find((t) => t.id === chosenTarget)?.label ?? null;
          setResult(importResultText(counts, label));
          setFile(null);
        },
        (e: unknown) => {
          if (live.current) setError(message(e));
        },
      )
      .finally(() => {
        if (live.current) setBusy(false);
      });
  };

  return (
    <Card>
      <input
        ref={input}
        type="file"
        accept=".ics,text/calendar"
        hidden
        data-testid="calendar-file-input"
        onChange={(e) => choose(e.target.files?.[0])}
      />
      <Row
        label="Import a calendar file"
        help={
          file
            ? `${file.name}: ${file.count} ${file.count === 1 ? "event" : "events"}. They become ordinary events in the calendar you pick; nobody gets an email.`
            : "Adds the events from an .ics file to one of your calendars, without emailing anyone."
        }
        control={
          file ? (
            <>
              <select
                aria-label="Calendar to import into"
                className="max-w-48 rounded-md border border-line bg-canvas px-1.5 py-1 text-sm text-ink outline-none focus:border-accent"
                value={chosenTarget}
                onChange={(e) => setTarget(Number(e.target.value))}
              >
                {targets.map((t) => (
                  <option key={t.id} value={t.id}>
                    {t.label}
                  </option>
                ))}
              </select>
              <SmallButton disabled={busy} onClick={runImport}>
                {busy && <Loader2 aria-hidden size={12} className="animate-spin" />}
                Import
              </SmallButton>
              <button
                type="button"
                className="rounded-md px-1.5 py-1 text-xs text-muted hover:text-ink disabled:opacity-60"
                disabled={busy}
                onClick={() => setFile(null)}
              >
                Cancel
              </button>
            </>
          ) : (
            <SmallButton onClick={() => input.current?.click()}>Choose file…</SmallButton>
          )
        }
      />
      {error ? (
        <p role="alert" className="px-4 py-2 text-xs text-danger">
          {error}
        </p>
      ) : (
        result && <p className="px-4 py-2 text-xs text-muted">{result}</p>
      )}
    </Card>
  );
}
