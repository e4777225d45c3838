// The thin bar under the header that offers to sort older mail again into
// the views, says what it costs and takes, and then reports on the sorting.
import { useState } from "react";
import { RefreshCw, X } from "lucide-react";
import { IconButton } from "../../core/IconButton";
import type { ResortOfferState } from "../model/Mailbox";
import { costText, durationEstimateText, threadCountText } from "./resortTexts";

export interface ResortOfferProps {
  state: ResortOfferState;
  onRun: (choice: "recent" | "all") => void;
  onClose: () => void;
}

const grouped = (n: number) => n.toLocaleString("en-GB");

function ViewName({ name }: { name: string }) {
  return <span className="text-ink">{name}</span>;
}

function Offer({ state, onRun, onClose }: ResortOfferProps & { state: Extract<ResortOfferState, { phase: "offer" }> }) {
  const { estimate, view } = state;
  const recent = estimate.recent;
  // The bar keeps the span choice itself, afresh for each new offer.
  const first = recent ? "recent" : "all";
  const [choice, setChoice] = useState<"recent" | "all">(first);
  const [offered, setOffered] = useState(estimate);
  if (offered !== estimate) {
    setOffered(estimate);
    setChoice(first);
  }
  const chosen = choice === "recent" && recent ? recent : estimate;
  const cost = costText(chosen);
  const span = (value: "recent" | "all", label: string, n: number) => (
    <button
      type="button"
      role="radio"
      aria-checked={choice === value}
      className={`rounded-full px-2 py-0.5 ${choice === value ? "bg-elevated font-medium text-ink" : "hover:text-ink"}`}
      onClick={() => setChoice(value)}
    >
      {label} ({grouped(n)})
    </button>
  );
  return (
    <>
      <p className="min-w-0 flex-1">
        {view ? (
          <>
            <ViewName name={view.name} /> starts empty. Sort your mail again so matching mail moves in?
          </>
        ) : (
          "Sort your mail again with your current views?"
        )}{" "}
        {recent ? (
          <span role="radiogroup" aria-label="Which mail" className="mx-1 inline-flex gap-1 align-middle">
            {span("recent", "Last 3 months", recent.threads)}
            {span("all", "All", estimate.threads)}
          </span>
        ) : (
          `${threadCountText(estimate.threads)}. `
        )}
        {cost && `${cost} with ${estimate.model}. `}
        Mail you sorted yourself stays put.
      </p>
      <div className="flex shrink-0 gap-2">
        <button type="button" className="rounded-md px-2.5 py-1 text-xs hover:bg-hover hover:text-ink" onClick={onClose}>
          Not now
        </button>
        <button
          type="button"
          className="rounded-md bg-elevated px-2.5 py-1 text-xs font-medium text-ink hover:bg-hover"
          onClick={() => onRun(choice)}
        >
          Sort again
        </button>
      </div>
    </>
  );
}

function Outcome({ state }: { state: Exclude<ResortOfferState, { phase: "offer" }> }) {
  if (state.phase === "running") {
    return (
      <p className="flex min-w-0 flex-1 items-center gap-2">
        <RefreshCw size={12} aria-hidden className="shrink-0 animate-spin" />
        <span>
          Sorting {threadCountText(state.estimate.threads)}, {durationEstimateText(state.estimate.calls)}. You can keep
          reading mail.
        </span>
      </p>
    );
  }
  if (state.phase === "done") {
    return (
      <p className="min-w-0 flex-1">
        {state.view ? (
          <>
            Done. {threadCountText(state.inView)} {state.inView === 1 ? "is" : "are"} in <ViewName name={state.view.name} /> now.
          </>
        ) : (
          `Done. Sorted ${threadCountText(state.sorted)} again.`
        )}
      </p>
    );
  }
  return <p className="min-w-0 flex-1">Sorting stopped: {state.message}</p>;
}

export function ResortOffer(props: ResortOfferProps) {
  const { state, onClose } = props;
  const offering = state.phase === "offer";
  return (
    <div
      role={offering ? "region" : "status"}
      aria-label="Sort mail again"
      className="flex items-center gap-3 border-b border-line bg-surface px-5 py-2 text-sm text-muted"
    >
      {state.phase === "offer" ? <Offer {...props} state={state} /> : <Outcome state={state} />}
      {(state.phase === "done" || state.phase === "failed") && (
        <IconButton label="Close" onClick={onClose}>
          <X size={13} aria-hidden />
        </IconButton>
      )}
    </div>
  );
}
