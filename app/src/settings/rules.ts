// Mail rules as the Rules page shows and edits them: the records, their
// one-line summary, the run notices, the move choice of the form, the
// examples and the query help, and the requests to the sidecar.
import { sidecar } from "../core/sidecar";
import { isMac, platformKeysInText } from "../core/keymap";

export type RuleMailbox = "inbox" | "spam";

export interface RuleActions {
  markRead?: boolean;
  star?: boolean;
  trash?: boolean;
  archive?: boolean;
  moveTo?: string;
  category?: string;
  tag?: string;
}

export interface Rule {
  id: number;
  name: string;
  query: string;
  mailbox: RuleMailbox;
  actions: RuleActions;
  enabled: boolean;
}

export interface RuleDraft {
  id?: number;
  name: string;
  query: string;
  mailbox: RuleMailbox;
  actions: RuleActions;
}

export interface RulePreview {
  valid: boolean;
  count: number;
}

export interface RuleSuggestion {
  name: string;
  query: string;
  mailbox: RuleMailbox;
  actions: RuleActions;
}

export interface RuleRun {
  threads: number;
  errors: string[];
}

export interface MutedThread {
  threadId: string;
  subject: string;
  from: string;
  mutedAt: number;
}

export interface RuleCategory {
  id: string;
  label: string;
}

export const emptyRule: RuleDraft = { name: "", query: "", mailbox: "inbox", actions: {} };

export const newsletterExample = "from:news@deals.shop.example";

export interface RuleExample {
  describe: string;
  name: string;
  query: string;
}

export const ruleExamples: readonly RuleExample[] = [
  { describe: "Mark GitHub merge notices as read", name: "Merged PRs", query: "from:notifications@github.com merged" },
  { describe: "Move flight deals to Travel", name: "Flight deals", query: "from:deals@fly.example" },
  { describe: "Star mail from my manager", name: "From my manager", query: "from:dana@work.example" },
  {
    describe: "Skip the inbox for shop newsletters",
    name: "Shop newsletters",
    query: "from:news@shop.example category:newsletters",
  },
  { describe: "Tag invoices with a PDF as Bills", name: "Invoices", query: "subject:invoice has:attachment type:pdf" },
];

// The examples the form may offer: none that uses categories when there are none.
export function offeredExamples(hasCategories: boolean): readonly RuleExample[] {
  return hasCategories ? ruleExamples : ruleExamples.filter((e) => !e.query.includes("category:"));
}

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? "" : "s"}`;

function capitalised(text: string): string {
  return text.charAt(0).toUpperCase() + text.slice(1);
}

export function ruleActionSummary(actions: RuleActions, categories: readonly RuleCategory[]): string {
  const parts: string[] = [];
  if (actions.markRead) parts.push("mark read");
  if (actions.star) parts.push("star");
  if (actions.category) {
    const label = categories.find((c) => c.id === actions.category)?.label ?? actions.category;
    parts.push(`file under ${label}`);
  }
  if (actions.tag) parts.push(`tag ${actions.tag}`);
  if (actions.trash) parts.push("move to Trash");
  else if (actions.moveTo) parts.push(`move to ${actions.moveTo}`);
  else if (actions.archive) parts.push("skip the inbox");
  return capitalised(parts.join(", "));
}

// What a run tells the page: a notice, and the first error without the
// rule's name in front of it.
export function runNotice(run: RuleRun): { notice: string; error: string | null } {
  const notice = run.threads === 0 ? "Nothing in the inbox matched." : `Applied to ${plural(run.threads, "conversation")}.`;
  const first = run.errors[0];
  if (first === undefined) return { notice, error: null };
  const labelled = /^[^:]+?: ([\s\S]*)$/.exec(first);
  return { notice, error: labelled ? labelled[1] : first };
}

// The select's value for the actions' move.
export function moveChoice(actions: RuleActions): string {
  if (actions.trash) return "trash";
  if (actions.moveTo) return `folder:${actions.moveTo}`;
  if (actions.archive) return "archive";
  return "";
}

export function withMoveChoice(actions: RuleActions, choice: string): RuleActions {
  const { trash: _t, moveTo: _m, archive: _a, ...rest } = actions;
  if (choice === "trash") return { ...rest, trash: true };
  if (choice.startsWith("folder:")) return { ...rest, moveTo: choice.slice("folder:".length) };
  if (choice === "archive") return { ...rest, archive: true };
  return rest;
}

// What a saved draft holds: a Spam rule only what its form shows there. The
// draft itself keeps the rest, so switching back to the inbox restores it.
export function savedActions(draft: RuleDraft): RuleActions {
  if (draft.mailbox !== "spam") return draft.actions;
  const kept: RuleActions = {};
  if (draft.actions.markRead) kept.markRead = true;
  if (draft.actions.trash) kept.trash = true;
  return kept;
}

export function ruleQueryHelp(
  preview: RulePreview | null,
  spam: boolean,
  queryEmpty: boolean,
  hasCategories: boolean,
  mac: boolean = isMac,
): string {
  if (!preview) {
    const ops = hasCategories ? "from:, to:, subject:, has:attachment, category:, " : "from:, to:, subject:, has:attachment, ";
    return platformKeysInText(`The search grammar from ⌘F: ${ops}free text.`, mac);
  }
  if (!preview.valid) return `Add a condition, for example ${newsletterExample}.`;
  const n = plural(preview.count, "conversation");
  if (spam && queryEmpty) return `Empty: everything in Spam, ${n} now. Spam is checked every hour.`;
  if (spam) return `Matches ${n} in Spam now. Spam is checked every hour.`;
  return `Matches ${n} in the inbox now. New mail is checked at each fetch.`;
}

export const listRules = () => sidecar.call<Rule[]>("rules.list", {});

export function saveRule(draft: RuleDraft): Promise<Rule[]> {
  const fields = { name: draft.name, query: draft.query, actions: savedActions(draft), mailbox: draft.mailbox };
  return draft.id === undefined
    ? sidecar.call<Rule[]>("rules.create", fields)
    : sidecar.call<Rule[]>("rules.update", { id: draft.id, ...fields });
}

export const switchRule = (id: number, enabled: boolean) => sidecar.call<Rule[]>("rules.update", { id, enabled });
export const reorderRules = (ids: number[]) => sidecar.call<Rule[]>("rules.reorder", { ids });
export const deleteRule = (id: number) => sidecar.call<Rule[]>("rules.delete", { id });
export const runRules = (id?: number) => sidecar.call<RuleRun>("rules.runNow", id === undefined ? {} : { id });
export const askRule = (text: string) => sidecar.call<RuleSuggestion>("rules.ask", { text });
export const previewRule = (query: string, mailbox: RuleMailbox) =>
  sidecar.call<RulePreview>("rules.preview", { query, mailbox });
export const listMutes = () => sidecar.call<MutedThread[]>("mutes.list", {});
export const unmute = (threadId: string) => sidecar.call<unknown>("threads.mute", { threadIds: [threadId], on: false });

// The ids in order with the one at `index` moved by `by` places.
export function movedIds(rules: readonly Rule[], index: number, by: -1 | 1): number[] {
  const ids = rules.map((r) => r.id);
  const to = index + by;
  if (to < 0 || to >= ids.length) return ids;
  [ids[index], ids[to]] = [ids[to]!, ids[index]!];
  return ids;
}
