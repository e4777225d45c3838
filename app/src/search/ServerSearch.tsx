// The block under local search results that asks the mail servers too,
// appends what they find and says in one line what happened.
import { useEffect, useRef, useState } from "react";
import { Loader2, Search } from "lucide-react";
import type { ThreadSummary } from "../mailbox/api";
import { searchServer, type ServerSearchResult } from "./api";

export const serverUnreachableText = "Quillpost couldn't reach the mail server.";

type Phase = "idle" | "busy" | "done" | "failed";

export interface ServerSearchProps {
  query: string;
  // Each change of its value starts a search (the first value only is remembered).
  run?: number;
  // Appends the threads the host does not have yet; returns how many it added.
  onFound: (threads: ThreadSummary[]) => number;
  className?: string;
  active?: boolean;
  navIndex?: number;
  keepFocus?: boolean;
  // A pointer over the row's button: the event, so the caller can tell a moving pointer from a scroll.
  onHover?: (event: { screenX: number; screenY: number }) => void;
  onAvailable?: (available: boolean) => void;
}

export function serverResultLine(result: ServerSearchResult, added: number): string {
  if (result.localOnly) return "Category and tag filters only cover downloaded mail.";
  const parts = [added > 0 ? `Added ${added} from the server.` : "Nothing more on the server."];
  if (result.capped) parts.push("Showing the newest matches; add a word or date to reach older ones.");
  if (result.failed.length > 0) parts.push(`Couldn't reach ${result.failed.join(", ")}.`);
  return parts.join(" ");
}

export function ServerSearch({
  query,
  run = 0,
  onFound,
  className = "",
  active = false,
  navIndex,
  keepFocus = false,
  onHover,
  onAvailable,
}: ServerSearchProps) {
  const [phase, setPhase] = useState<Phase>("idle");
  const [message, setMessage] = useState("");
  const phaseRef = useRef<Phase>("idle");
  const mounted = useRef(true);
  const seenRun = useRef(run);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const messageRef = useRef<HTMLParagraphElement>(null);
  const focusMessage = useRef(false);
  const latest = useRef({ query, onFound });
  latest.current = { query, onFound };
  const available = phase === "idle" || phase === "failed";

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  useEffect(() => onAvailable?.(available), [available, onAvailable]);

  const enter = (next: Phase) => {
    phaseRef.current = next;
    setPhase(next);
  };

  const start = () => {
    if (phaseRef.current !== "idle" && phaseRef.current !== "failed") return;
    focusMessage.current = document.activeElement === buttonRef.current && buttonRef.current !== null;
    enter("busy");
    searchServer(latest.current.query).then(
      (result) => {
        if (!mounted.current) return;
        const added = latest.current.onFound(result.threads);
        setMessage(serverResultLine(result, added));
        enter(result.failed.length > 0 ? "failed" : "done");
      },
      () => {
        if (!mounted.current) return;
        setMessage(serverUnreachableText);
        enter("failed");
      },
    );
  };

  useEffect(() => {
    if (run === seenRun.current) return;
    seenRun.current = run;
    start();
  }, [run]);

  useEffect(() => {
    if (phase === "done" && focusMessage.current) messageRef.current?.focus();
  }, [phase]);

  const busy = phase === "busy";
  return (
    <div className={`flex flex-col items-center gap-1.5 py-3 ${className}`}>
      <span role="status" className="sr-only">
        {busy ? "Searching the server" : message}
      </span>
      {message && !busy && (
        <p ref={messageRef} tabIndex={-1} className="text-center text-xs text-muted outline-none">
          {message}
        </p>
      )}
      {phase !== "done" && (
        <button
          ref={buttonRef}
          type="button"
          data-row={navIndex}
          aria-disabled={busy || undefined}
          onClick={start}
          onMouseDown={keepFocus ? (e) => e.preventDefault() : undefined}
          onMouseMove={onHover}
          className={`flex items-center gap-1.5 rounded-md border px-3 py-1 text-xs ${
            busy ? "cursor-wait border-line text-muted" : active ? "border-accent" : "border-line hover:bg-hover"
          }`}
        >
          {busy ? <Loader2 size={13} className="animate-spin" /> : <Search size={13} />}
          {busy ? "Searching the server…" : phase === "failed" ? "Try again" : "Search the server"}
        </button>
      )}
    </div>
  );
}

export default ServerSearch;
