// The form of one mail rule: an optional description the sidecar turns into a
// rule, where it looks, the query with a live count of what it matches now,
// the actions and the name. Every change goes up as a new draft.
import { useEffect, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { ArrowUp, Loader2 } from "lucide-react";
import { SmallButton } from "./blocks";
import {
  askRule,
  moveChoice,
  offeredExamples,
  previewRule,
  ruleQueryHelp,
  withMoveChoice,
  type RuleCategory,
  type RuleDraft,
  type RulePreview,
} from "./rules";

export const previewDelayMs = 250;

export interface RuleFormProps {
  draft: RuleDraft;
  folders: readonly string[];
  categories: readonly RuleCategory[];
  canAsk: boolean;
  onChange: (draft: RuleDraft) => void;
  onSave: () => void;
  onCancel: () => void;
}

const fieldClass =
  "w-full rounded-md border border-line bg-canvas px-2 py-1 text-sm text-ink outline-none placeholder:text-muted focus:border-accent";
const selectClass = "rounded-md border border-line bg-canvas px-1.5 py-1 text-sm text-ink outline-none focus:border-accent";

function FormLine({ label, help, children }: { label: string; help?: ReactNode; children: ReactNode }) {
  return (
    <div className="grid grid-cols-[64px_minmax(0,1fr)] items-baseline gap-x-3">
      <span className="text-xs text-muted">{label}</span>
      <div className="min-w-0">
        {children}
        {help ? <div className="mt-1 text-xs text-muted">{help}</div> : null}
      </div>
    </div>
  );
}

// The count of what the query matches, asked a pause after its last change.
// An answer for a query or mailbox changed since is dropped.
function useRulePreview(query: string, mailbox: RuleDraft["mailbox"]): RulePreview | null {
  const [preview, setPreview] = useState<RulePreview | null>(null);
  const trimmed = query.trim();
  useEffect(() => {
    if (trimmed === "" && mailbox === "inbox") {
      setPreview(null);
      return;
    }
    let live = true;
    const timer = window.setTimeout(() => {
      previewRule(trimmed, mailbox).then(
        (answer) => live && setPreview(answer),
        () => live && setPreview(null),
      );
    }, previewDelayMs);
    return () => {
      live = false;
      window.clearTimeout(timer);
    };
  }, [trimmed, mailbox]);
  return preview;
}

export function RuleForm({ draft, folders, categories, canAsk, onChange, onSave, onCancel }: RuleFormProps) {
  const hasCategories = categories.length > 0;
  const [example] = useState(() => {
    const offered = offeredExamples(hasCategories);
    return offered[Math.floor(Math.random() * offered.length)]!;
  });
  const [describe, setDescribe] = useState("");
  const [asking, setAsking] = useState(false);
  const [askError, setAskError] = useState<string | null>(null);
  const preview = useRulePreview(draft.query, draft.mailbox);
  // The draft as it is now, for an answer that arrives after later edits.
  const latest = useRef(draft);
  latest.current = draft;

  const spam = draft.mailbox === "spam";
  const focusQuery = !canAsk || draft.id !== undefined;
  const actions = draft.actions;
  const set = (change: Partial<RuleDraft>) => onChange({ ...draft, ...change });
  const setActions = (change: Partial<typeof actions>) => set({ actions: { ...actions, ...change } });

  const ask = () => {
    const text = describe.trim();
    if (!text || asking) return;
    setAsking(true);
    setAskError(null);
    askRule(text)
      .then(
        (s) => onChange({ ...latest.current, name: s.name, query: s.query, mailbox: s.mailbox, actions: s.actions }),
        (e: unknown) => setAskError(e instanceof Error ? e.message : String(e)),
      )
      .finally(() => setAsking(false));
  };

  const onFormKey = (e: KeyboardEvent) => {
    if (e.key !== "Escape") return;
    // Settings stay open: only the form closes.
    e.preventDefault();
    e.stopPropagation();
    onCancel();
  };

  return (
    <form
      aria-label={draft.id === undefined ? "New rule" : "Edit rule"}
      className="flex flex-col gap-3 px-4 py-3"
      onKeyDown={onFormKey}
      onSubmit={(e) => {
        e.preventDefault();
        onSave();
      }}
    >
      {canAsk && (
        <FormLine
          label="Describe"
          help={askError ?? (asking ? "Writing the rule…" : "Enter fills in the rule below.")}
        >
          <div className="relative">
            <input
              className={`${fieldClass} pr-8`}
              aria-label="Describe"
              placeholder={example.describe}
              autoFocus={draft.id === undefined}
              value={describe}
              onChange={(e) => setDescribe(e.target.value)}
              onKeyDown={(e) => {
                if (e.key !== "Enter") return;
                // Enter here asks; it never submits the form.
                e.preventDefault();
                ask();
              }}
            />
            <button
              type="button"
              aria-label="Fill in the rule"
              disabled={asking || describe.trim() === ""}
              onClick={ask}
              className="absolute top-1/2 right-1 grid size-6 -translate-y-1/2 place-items-center rounded text-muted hover:bg-hover hover:text-ink disabled:opacity-50"
            >
              {asking ? <Loader2 size={14} className="animate-spin" aria-hidden /> : <ArrowUp size={14} aria-hidden />}
            </button>
          </div>
        </FormLine>
      )}
      <FormLine label="In">
        <select
          className={selectClass}
          aria-label="Where the rule looks"
          value={draft.mailbox}
          onChange={(e) => set({ mailbox: e.target.value === "spam" ? "spam" : "inbox" })}
        >
          <option value="inbox">Inbox, new mail</option>
          <option value="spam">Spam, all of it, every hour</option>
        </select>
      </FormLine>
      <FormLine label="When" help={ruleQueryHelp(preview, spam, draft.query.trim() === "", hasCategories)}>
        <input
          className={`${fieldClass} font-mono`}
          aria-label="When"
          spellCheck={false}
          autoFocus={focusQuery}
          placeholder={spam ? "Empty for everything in Spam" : example.query}
          value={draft.query}
          onChange={(e) => set({ query: e.target.value })}
        />
      </FormLine>
      <FormLine label="Then">
        <div className="flex flex-wrap items-center gap-x-3 gap-y-2 text-sm text-ink">
          <label className="flex items-center gap-1.5">
            <input
              type="checkbox"
              checked={!!actions.markRead}
              onChange={(e) => setActions({ markRead: e.target.checked || undefined })}
            />
            Mark read
          </label>
          {!spam && (
            <label className="flex items-center gap-1.5">
              <input
                type="checkbox"
                checked={!!actions.star}
                onChange={(e) => setActions({ star: e.target.checked || undefined })}
              />
              Star
            </label>
          )}
          <select
            className={selectClass}
            aria-label="Move"
            value={moveChoice(actions)}
            onChange={(e) => set({ actions: withMoveChoice(actions, e.target.value) })}
          >
            {spam ? (
              <>
                <option value="">Keep in Spam</option>
                <option value="trash">Move to Trash</option>
              </>
            ) : (
              <>
                <option value="">Keep in inbox</option>
                <option value="archive">Skip the inbox (archive)</option>
                {folders.map((f) => (
                  <option key={f} value={`folder:${f}`}>
                    Move to {f}
                  </option>
                ))}
                <option value="trash">Move to Trash</option>
              </>
            )}
          </select>
          {!spam && hasCategories && (
            <select
              className={selectClass}
              aria-label="Category"
              value={actions.category ?? ""}
              onChange={(e) => setActions({ category: e.target.value || undefined })}
            >
              <option value="">Keep its category</option>
              {categories.map((c) => (
                <option key={c.id} value={c.id}>
                  {c.label}
                </option>
              ))}
            </select>
          )}
          {!spam && (
            <input
              className={`${fieldClass} w-28`}
              aria-label="Tag"
              placeholder="Tag (Gmail)"
              value={actions.tag ?? ""}
              onChange={(e) => setActions({ tag: e.target.value || undefined })}
            />
          )}
        </div>
      </FormLine>
      <FormLine label="Name">
        <input
          className={fieldClass}
          aria-label="Name"
          placeholder={draft.query.trim() || example.name}
          value={draft.name}
          onChange={(e) => set({ name: e.target.value })}
        />
      </FormLine>
      <div className="flex justify-end gap-2">
        <SmallButton onClick={onCancel}>Cancel</SmallButton>
        <button
          type="submit"
          className="rounded-md bg-accent px-2.5 py-1 text-xs font-medium text-white hover:opacity-90 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-accent"
        >
          {draft.id === undefined ? "Add rule" : "Save"}
        </button>
      </div>
    </form>
  );
}
