// "New view": names a fixed search and creates it as a smart folder, showing
// how many conversations it matches now.
import { useEffect, useRef, useState } from "react";
import { Search } from "lucide-react";
import { Overlay } from "../core/Overlay";
import type { Tag } from "../mailbox/api";
import { randomSmartFolderExample } from "../mailbox/sidebar/smartFolderExamples";
import { countMatches } from "./api";

export const matchCountDelayMs = 250;

export interface SmartFolderModalProps {
  lockedQuery: string;
  // The user's tags, for a builder that edits the query; unused while it is fixed.
  allTags?: readonly Tag[];
  onClose: () => void;
  onCreate: (name: string, query: string) => void;
}

type Count = { kind: "waiting" } | { kind: "known"; n: number } | { kind: "failed" };

export function matchText(query: string, count: Count): string {
  if (query.trim() === "") return "Add at least one filter";
  if (count.kind === "failed") return "Couldn't count the matches";
  if (count.kind === "waiting") return "Matching…";
  return `${count.n} ${count.n === 1 ? "conversation" : "conversations"} match`;
}

export function SmartFolderModal({ lockedQuery, onClose, onCreate }: SmartFolderModalProps) {
  const [name, setName] = useState("");
  const [count, setCount] = useState<Count>({ kind: "waiting" });
  const [placeholder] = useState(() => randomSmartFolderExample().name);
  const seq = useRef(0);
  const query = lockedQuery.trim();

  useEffect(() => {
    const mine = ++seq.current;
    if (query === "") return;
    let live = true;
    const timer = setTimeout(() => {
      // Counted by the engine: the matches themselves are not sent.
      countMatches(query).then(
        (n) => live && mine === seq.current && setCount({ kind: "known", n }),
        () => live && mine === seq.current && setCount({ kind: "failed" }),
      );
    }, matchCountDelayMs);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [query]);

  const canCreate = name.trim() !== "" && query !== "";
  const create = () => {
    if (canCreate) onCreate(name.trim(), query);
  };

  return (
    <Overlay
      onClose={onClose}
      label="New view"
      top="pt-[10vh]"
      panelClassName="w-[min(440px,92vw)] rounded-xl border border-line bg-elevated p-4 text-ink shadow-2xl"
    >
      <h2 className="flex items-center gap-2 text-[15px] font-semibold">
        <Search size={16} className="text-accent" />
        New view
      </h2>
      <label className="mt-4 block text-xs text-muted">
        Name
        <input
          data-autofocus=""
          value={name}
          placeholder={placeholder}
          onChange={(e) => setName(e.target.value)}
          onKeyDown={(e) => {
            if (e.key !== "Enter") return;
            e.preventDefault();
            create();
          }}
          className="mt-1 block w-full rounded-md border border-line bg-transparent px-2 py-1.5 text-sm text-ink outline-none focus:border-accent"
        />
      </label>
      <div className="mt-3 text-xs text-muted">Search</div>
      <div className="mt-1 rounded-md border border-line bg-surface px-2 py-1.5 font-mono text-xs break-all">{lockedQuery}</div>
      <div className="mt-4 flex items-center gap-2">
        <span className="flex-1 text-xs text-muted">{matchText(lockedQuery, count)}</span>
        <button type="button" onClick={onClose} className="rounded-md px-3 py-1.5 text-sm hover:bg-hover">
          Cancel
        </button>
        <button
          type="button"
          onClick={create}
          aria-disabled={!canCreate}
          className={`rounded-md bg-accent px-3 py-1.5 text-sm text-accent-ink ${canCreate ? "" : "cursor-not-allowed opacity-40"}`}
        >
          Create
        </button>
      </div>
    </Overlay>
  );
}

export default SmartFolderModal;
