// The Rules page: the user's mail rules in their order, moved, switched, run,
// edited and deleted here, and the muted conversations below them.
import { memo, useEffect, useMemo, useRef, useState } from "react";
import { ArrowDown, ArrowUp, Pencil, Play, Plus, Trash2 } from "lucide-react";
import { sidecar } from "../core/sidecar";
import { formatListDate } from "../core/dates/dates";
import { IconButton } from "../core/IconButton";
import type { AiSwitches } from "./aiFeatures";
import { Card, ErrorLine, SettingSwitch, SmallButton } from "./blocks";
import { RuleForm } from "./RuleForm";
import {
  deleteRule,
  emptyRule,
  listMutes,
  listRules,
  movedIds,
  newsletterExample,
  reorderRules,
  ruleActionSummary,
  runNotice,
  runRules,
  saveRule,
  switchRule,
  unmute,
  type MutedThread,
  type Rule,
  type RuleCategory,
  type RuleDraft,
} from "./rules";

export interface RulesPageProps {
  folders: readonly string[];
  categories: readonly RuleCategory[];
  onRulesRan: () => void;
}

const message = (e: unknown) => (e instanceof Error ? e.message : String(e));

// Whether rules may be described in words: off until the sidecar says, and on failure.
function useCanAsk(): boolean {
  const [on, setOn] = useState(false);
  useEffect(() => {
    let live = true;
    sidecar.call<{ enabled?: Partial<AiSwitches> }>("ai.status", {}).then(
      (s) => live && setOn(s.enabled?.rules === true),
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);
  return on;
}

// What a rule's line can ask for, the same object for the life of the list so
// that a line whose rule did not change is not drawn again.
interface LineHandlers {
  move: (id: number, by: -1 | 1) => void;
  run: (id: number) => void;
  edit: (rule: Rule) => void;
  remove: (id: number) => void;
  turn: (id: number, on: boolean) => void;
}

interface RuleLineProps {
  rule: Rule;
  first: boolean;
  last: boolean;
  running: boolean;
  categories: readonly RuleCategory[];
  handlers: LineHandlers;
}

const sameRule = (a: Rule, b: Rule) =>
  a === b ||
  (a.id === b.id &&
    a.name === b.name &&
    a.query === b.query &&
    a.mailbox === b.mailbox &&
    a.enabled === b.enabled &&
    JSON.stringify(a.actions) === JSON.stringify(b.actions));

const RuleLine = memo(
  function RuleLine({ rule, first, last, running, categories, handlers }: RuleLineProps) {
    const spam = rule.mailbox === "spam";
    return (
      <div
        data-rule-line=""
        // Lines out of view are neither laid out nor painted until they scroll in.
        className="group flex items-center gap-3 py-2.5 pr-4 pl-4 [contain-intrinsic-size:auto_3.5rem] [content-visibility:auto] hover:bg-hover/40"
      >
        <div className="min-w-0 flex-1">
          <div className={`truncate text-sm ${rule.enabled ? "text-ink" : "text-muted"}`}>{rule.name}</div>
          <div className="truncate text-xs text-muted">
            {spam && "In Spam: "}
            <span className="font-mono">{spam && rule.query === "" ? "everything" : rule.query}</span>
            {" → "}
            {ruleActionSummary(rule.actions, categories)}
          </div>
        </div>
        <div className="flex items-center gap-0.5 opacity-0 group-focus-within:opacity-100 group-hover:opacity-100">
          <IconButton size="sm" label="Move up" icon={ArrowUp} disabled={first} onClick={() => handlers.move(rule.id, -1)} />
          <IconButton
            size="sm"
            label="Move down"
            icon={ArrowDown}
            disabled={last}
            onClick={() => handlers.move(rule.id, 1)}
          />
          <IconButton
            size="sm"
            label={spam ? "Run on Spam now" : "Run on the inbox now"}
            icon={Play}
            disabled={running}
            onClick={() => handlers.run(rule.id)}
          />
          <IconButton size="sm" label="Edit" icon={Pencil} onClick={() => handlers.edit(rule)} />
          <IconButton size="sm" label="Delete" icon={Trash2} onClick={() => handlers.remove(rule.id)} />
        </div>
        <SettingSwitch checked={rule.enabled} onChange={(on) => handlers.turn(rule.id, on)} label={`${rule.name} on`} />
      </div>
    );
  },
  (a, b) =>
    sameRule(a.rule, b.rule) &&
    a.first === b.first &&
    a.last === b.last &&
    a.running === b.running &&
    a.categories === b.categories &&
    a.handlers === b.handlers,
);

function RulesCard({ folders, categories, onRulesRan }: RulesPageProps) {
  const [rules, setRules] = useState<Rule[]>([]);
  const [draft, setDraft] = useState<RuleDraft | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [running, setRunning] = useState(false);
  const canAsk = useCanAsk();

  useEffect(() => {
    let live = true;
    listRules().then(
      (list) => live && setRules(list),
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);

  // A change answers the whole list; a failure keeps the shown one.
  const change = (request: Promise<Rule[]>, after?: () => void) => {
    setError(null);
    request.then(
      (list) => {
        setRules(list);
        after?.();
      },
      (e: unknown) => setError(message(e)),
    );
  };

  const run = (id?: number) => {
    setRunning(true);
    setError(null);
    setNotice(null);
    runRules(id)
      .then(
        (answer) => {
          const shown = runNotice(answer);
          setNotice(shown.notice);
          setError(shown.error);
          if (answer.threads > 0) onRulesRan();
        },
        (e: unknown) => setError(message(e)),
      )
      .finally(() => setRunning(false));
  };

  const save = () => {
    if (draft) change(saveRule(draft), () => setDraft(null));
  };

  // The lines' handlers read what is current through this, so one object
  // serves every render.
  const latest = useRef({ rules, change, run });
  latest.current = { rules, change, run };
  const handlers = useMemo<LineHandlers>(
    () => ({
      move: (id, by) => {
        const list = latest.current.rules;
        const index = list.findIndex((r) => r.id === id);
        if (index !== -1) latest.current.change(reorderRules(movedIds(list, index, by)));
      },
      run: (id) => latest.current.run(id),
      edit: (rule) =>
        setDraft({ id: rule.id, name: rule.name, query: rule.query, mailbox: rule.mailbox, actions: rule.actions }),
      remove: (id) => latest.current.change(deleteRule(id)),
      // The switch moves at once; the engine's answer then stands, and a
      // failure puts it back.
      turn: (id, on) => {
        const flip = (value: boolean) => setRules((list) => list.map((r) => (r.id === id ? { ...r, enabled: value } : r)));
        flip(on);
        setError(null);
        switchRule(id, on).then(setRules, (e: unknown) => {
          flip(!on);
          setError(message(e));
        });
      },
    }),
    [],
  );

  const form = (d: RuleDraft) => (
    <RuleForm
      key={d.id ?? "new"}
      draft={d}
      folders={folders}
      categories={categories}
      canAsk={canAsk}
      onChange={setDraft}
      onSave={save}
      onCancel={() => setDraft(null)}
    />
  );

  const anyOn = rules.some((r) => r.enabled);
  return (
    <>
      <Card>
        {rules.length === 0 && !draft && (
          <p className="px-4 py-3 text-sm text-muted">
            No rules yet. Try <code className="font-mono text-ink">{newsletterExample}</code> with Skip the inbox.
          </p>
        )}
        {rules.map((rule, index) =>
          draft?.id === rule.id ? (
            <div key={rule.id}>{form(draft)}</div>
          ) : (
            <RuleLine
              key={rule.id}
              rule={rule}
              first={index === 0}
              last={index === rules.length - 1}
              running={running}
              categories={categories}
              handlers={handlers}
            />
          ),
        )}
        {draft && draft.id === undefined && <div>{form(draft)}</div>}
        {error ? <ErrorLine error={error} /> : notice && <p className="px-4 py-2 text-xs text-muted">{notice}</p>}
      </Card>
      {!draft && (
        <div className="flex gap-2">
          <SmallButton onClick={() => setDraft({ ...emptyRule })}>
            <Plus size={12} aria-hidden />
            New rule
          </SmallButton>
          {anyOn && (
            <SmallButton onClick={() => run()} disabled={running}>
              <Play size={12} aria-hidden />
              {running ? "Running…" : "Run all on the inbox"}
            </SmallButton>
          )}
        </div>
      )}
    </>
  );
}

export function MutedConversations() {
  const [muted, setMuted] = useState<MutedThread[]>([]);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    listMutes().then(
      (list) => live && setMuted(list),
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);
  if (muted.length === 0) return null;

  const unmuteOne = (threadId: string) => {
    setError(null);
    unmute(threadId).then(
      () => setMuted((list) => list.filter((m) => m.threadId !== threadId)),
      (e: unknown) => setError(message(e)),
    );
  };

  return (
    <section aria-labelledby="settings-muted">
      <h3 id="settings-muted" className="mt-8 text-sm font-semibold text-ink">
        Muted conversations
      </h3>
      <p className="text-xs text-muted">New replies in these go straight to the archive, unread.</p>
      <Card>
        {muted.map((m) => (
          <div key={m.threadId} className="flex items-center gap-3 py-2.5 pr-4 pl-4">
            <div className="min-w-0 flex-1">
              <div className="truncate text-sm text-ink">{m.subject || "(no subject)"}</div>
              <div className="truncate text-xs text-muted">
                {m.from} · muted {formatListDate(m.mutedAt)}
              </div>
            </div>
            <SmallButton onClick={() => unmuteOne(m.threadId)}>Unmute</SmallButton>
          </div>
        ))}
        <ErrorLine error={error} />
      </Card>
    </section>
  );
}

export function RulesPage(props: RulesPageProps) {
  return (
    <div>
      <p className="text-sm text-muted">
        Rules act on new inbox mail at each fetch, from the top down. Spam rules go through all of Spam every hour.
      </p>
      <p className="mt-1 text-sm text-muted">
        <span className="text-ink">Run all on the inbox</span>, or{" "}
        <Play size={11} className="inline align-[-1px]" role="img" aria-label="the play button" /> on one rule, applies
        them to mail already there.
      </p>
      <RulesCard {...props} />
      <MutedConversations />
    </div>
  );
}
