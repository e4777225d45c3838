// The Rules page: the user's mail rules in their order, moved, switched, run,
// edited and deleted here, and the muted conversations below them.
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type FocusEvent, type ReactNode } from "react";
import { defaultRangeExtractor, useVirtualizer, type Range, type Virtualizer } from "@tanstack/react-virtual";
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
        className="group flex items-center gap-3 py-2.5 pr-4 pl-4 hover:bg-hover/40"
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

// The nearest scrolling box around an element, or null where there is none
// (then every line is drawn).
function scrollingParent(element: HTMLElement | null): HTMLElement | null {
  for (let node = element?.parentElement ?? null; node; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY;
    if (overflow === "auto" || overflow === "scroll") return node;
  }
  return null;
}

// Lines' height before they are measured: two lines of text and the padding,
// with the border between lines.
const lineEstimatePx = 57;
// Lines drawn beyond each edge of the view, so a scroll step or a Tab to the
// next line finds it already there.
const lineOverscan = 8;

// A line's height comes from its ResizeObserver entry, after the browser's own
// layout; when React mounts it, the height known or estimated stands, since
// reading it there would lay the page out in the middle of the commit.
function measureLine(element: Element, entry: ResizeObserverEntry | undefined, instance: Virtualizer<HTMLElement, Element>) {
  const box = entry?.borderBoxSize?.[0];
  if (box) return Math.round(box.blockSize);
  const index = instance.indexFromElement(element);
  const known = instance.itemSizeCache.get(instance.options.getItemKey(index));
  if (known !== undefined) return known;
  // A form opened in place is read at once (one layout, on a click), so the
  // lines below move in the same frame rather than one frame late.
  if (element instanceof HTMLElement && !element.querySelector("[data-rule-line]")) return element.offsetHeight;
  return instance.options.estimateSize(index);
}

interface RuleListProps {
  rules: readonly Rule[];
  // The rule being edited in place: its form stays drawn while out of view.
  editing: number | undefined;
  line: (rule: Rule, index: number) => ReactNode;
}

// The rules' lines, only those in and near the view drawn: a long list opens,
// scrolls and redraws at the cost of a screenful. The line holding the focus
// and the one being edited stay drawn wherever they are.
function RuleList({ rules, editing, line }: RuleListProps) {
  const listRef = useRef<HTMLDivElement>(null);
  // Unknown until the list is in the page (then nothing is drawn yet, and the
  // lines follow before the first paint); null where nothing scrolls.
  const [scroller, setScroller] = useState<HTMLElement | null | undefined>(undefined);
  const [margin, setMargin] = useState(0);
  // The box's size when the list appears, so the first lines drawn already fill it.
  const [initialRect, setInitialRect] = useState({ width: 0, height: 0 });
  useLayoutEffect(() => {
    const list = listRef.current;
    const box = scrollingParent(list);
    setScroller(box);
    if (!list || !box) return;
    setInitialRect({ width: box.clientWidth, height: box.clientHeight });
    // Where the list starts in the box's content; the text above it wraps anew
    // when the box changes width.
    const measure = () =>
      setMargin(Math.round(list.getBoundingClientRect().top - box.getBoundingClientRect().top + box.scrollTop));
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(box);
    return () => observer.disconnect();
  }, []);

  // The list's first frame draws the lines in view alone; those beyond the
  // edges follow once it has painted.
  const [warm, setWarm] = useState(false);
  useEffect(() => {
    if (!scroller || warm) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => setWarm(true), 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [scroller, warm]);

  // The focus is followed by rule, so a moved line keeps it.
  const focused = useRef<number | null>(null);
  const indexOf = (id: number | null | undefined) => (id === null || id === undefined ? -1 : rules.findIndex((r) => r.id === id));
  const keep = useRef({ focused: -1, editing: -1 });
  keep.current = { focused: indexOf(focused.current), editing: indexOf(editing) };
  const rangeExtractor = useCallback((range: Range) => {
    const indexes = defaultRangeExtractor(range);
    const extra = [keep.current.focused, keep.current.editing].filter(
      (i) => i >= 0 && i < range.count && !indexes.includes(i),
    );
    return extra.length === 0 ? indexes : [...indexes, ...extra].sort((a, b) => a - b);
  }, []);
  const ids = rules.map((r) => r.id).join(",");
  const rulesRef = useRef(rules);
  rulesRef.current = rules;
  // The line being edited is keyed apart, so its form is drawn and measured
  // as an item of its own and the line's height is kept for when it closes.
  const getItemKey = useCallback(
    (i: number) => {
      const id = rulesRef.current[i]?.id;
      if (id === undefined) return i;
      return id === editing ? `${id}:form` : id;
    },
    [ids, editing],
  );
  const virtualizer = useVirtualizer({
    count: rules.length,
    getScrollElement: () => scroller ?? null,
    estimateSize: () => lineEstimatePx,
    overscan: warm ? lineOverscan : 0,
    getItemKey,
    rangeExtractor,
    measureElement: measureLine,
    initialRect,
    initialOffset: () => scroller?.scrollTop ?? 0,
    scrollMargin: margin,
    // A scroll paints at once with the lines already there; newly reached
    // lines render right after, not inside the scroll event's frame.
    useFlushSync: false,
  });

  if (scroller === undefined) return <div ref={listRef} />;
  // Without a scrolling box (nothing to window against) every line is drawn.
  if (scroller === null) {
    return (
      <div ref={listRef}>
        {rules.map((rule, index) => (
          <div key={rule.id} className={index > 0 ? "border-t border-line" : undefined}>
            {line(rule, index)}
          </div>
        ))}
      </div>
    );
  }
  const onFocus = (event: FocusEvent) => {
    const holder = (event.target as Element).closest("[data-index]");
    focused.current = holder ? (rules[Number(holder.getAttribute("data-index"))]?.id ?? null) : null;
  };
  const onBlur = (event: FocusEvent) => {
    if (!event.currentTarget.contains(event.relatedTarget as Node | null)) focused.current = null;
  };
  return (
    <div
      ref={listRef}
      className="relative w-full"
      style={{ height: virtualizer.getTotalSize() }}
      onFocus={onFocus}
      onBlur={onBlur}
    >
      {virtualizer.getVirtualItems().map((item) => {
        const rule = rules[item.index];
        if (!rule) return null;
        return (
          <div
            key={item.key}
            data-index={item.index}
            ref={virtualizer.measureElement}
            className={`absolute top-0 left-0 w-full ${item.index > 0 ? "border-t border-line" : ""}`}
            style={{ transform: `translateY(${item.start - margin}px)` }}
          >
            {line(rule, item.index)}
          </div>
        );
      })}
    </div>
  );
}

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
        {rules.length > 0 && (
          <RuleList
            rules={rules}
            editing={draft?.id}
            line={(rule, index) =>
              draft?.id === rule.id ? (
                form(draft)
              ) : (
                <RuleLine
                  rule={rule}
                  first={index === 0}
                  last={index === rules.length - 1}
                  running={running}
                  categories={categories}
                  handlers={handlers}
                />
              )
            }
          />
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
