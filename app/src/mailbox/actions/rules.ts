// The user's rules run from the list: "Apply rules" on chosen threads, and
// blocking a sender (a Blocked folder in every account, a rule that moves
// the sender's mail there marked read, run at once).
import type { PromptConfig } from "../../core/PromptDialog";
import { errorText } from "../../core/shell";
import { emailAddressPattern } from "../../reader/addresses";
import { createFolder, createRule, runRule, runRulesOn, type Rule } from "../api";
import { commitThreads } from "../commitThreads";
import { reloadView } from "../loading";
import type { Mailbox } from "../model/Mailbox";
import { noneChecked } from "../selection";

export function applyRules(box: Mailbox, ids: readonly string[]): void {
  if (ids.length === 0) return;
  commitThreads(box, { selection: { checked: noneChecked } });
  box.answer(
    runRulesOn([...ids]),
    ({ threads, errors }) => {
      reloadView(box);
      if (errors.length > 0) box.notices.showError(errors[0]!);
      else if (threads === 0) box.notices.showToast(ids.length === 1 ? "No rule matches this email" : "No rule matches these emails");
      else box.notices.showToast(`Rules applied to ${threads} ${threads === 1 ? "email" : "emails"}`);
    },
    (err) => box.notices.showError(errorText(err)),
  );
}

export const blockedFolderName = "Blocked";
export const blockedRuleName = (who: string) => `Blocked: ${who}`;

// An address a rule may name: it looks like one, and holds no double quote
// that could end the query's quoted value.
export function blockableAddress(address: string): boolean {
  return emailAddressPattern.test(address) && !address.includes('"');
}

// The rule just made: the highest id among the rules of that name.
export function newestRuleNamed(rules: readonly Rule[], name: string): Rule | undefined {
  let newest: Rule | undefined;
  for (const rule of rules) {
    if (rule.name === name && (newest === undefined || Number(rule.id) > Number(newest.id))) newest = rule;
  }
  return newest;
}

async function block(box: Mailbox, who: string, address: string): Promise<void> {
  const life = box.currentLife();
  const still = () => box.alive(life);
  const { accounts } = box.places.getState();
  for (const account of accounts) {
    const has = box.places.getState().folders.some(
      (f) => f.accountId === account.id && f.name.toLowerCase() === blockedFolderName.toLowerCase(),
    );
    if (has) continue;
    const { labels } = await createFolder(blockedFolderName, account.id);
    if (!still()) return;
    box.places.patch({ folders: labels });
  }
  const name = blockedRuleName(who);
  const rules = await createRule({ name, query: `from:"${address}"`, actions: { markRead: true, moveTo: blockedFolderName } });
  const rule = newestRuleNamed(rules, name);
  const ran = rule ? await runRule(rule.id) : null;
  if (!still()) return;
  reloadView(box);
  if (ran && ran.errors.length > 0) box.notices.showError(ran.errors[0]!);
  else box.notices.showToast(`Blocked ${who}`);
}

// The confirmation that blocks the sender, or null (with the reason shown)
// when the address cannot be named in a rule.
export function blockSenderPrompt(box: Mailbox, name: string, address: string): PromptConfig | null {
  const who = name.trim() || address;
  if (!blockableAddress(address)) {
    box.notices.showError(`${who} cannot be blocked: the sender's address is not one a rule can name.`);
    return null;
  }
  return {
    title: `Block ${who}?`,
    description:
      "Their mail moves to a Blocked folder, marked read, now and whenever more arrives. To unblock, delete the rule " +
      `"${blockedRuleName(who)}" in Settings > Rules.`,
    confirmLabel: "Block",
    danger: true,
    onConfirm: () => {
      const life = box.currentLife();
      block(box, who, address).catch((err: unknown) => {
        if (box.alive(life)) box.notices.showError(errorText(err));
      });
    },
  };
}
