// How accounts are named in lists and menus: their own name, else the name
// another listing of the same address carries, else their provider's label
// when they are the only account of that provider, else their address.
import type { AccountInfo } from "../core/sidecar";

export const providerLabels: Readonly<Record<string, string>> = { gmail: "Gmail", icloud: "iCloud", outlook: "Outlook" };

export function accountLabel(account: AccountInfo, accounts: readonly AccountInfo[]): string {
  const label = account.provider ? providerLabels[account.provider] : undefined;
  if (!label) return account.email;
  const alone = accounts.filter((a) => a.provider === account.provider).length <= 1;
  return alone ? label : account.email;
}

export function accountDisplayName(account: AccountInfo, accounts: readonly AccountInfo[]): string {
  if (account.name) return account.name;
  const named = accounts.find((a) => a.email === account.email && a.name);
  return named?.name || accountLabel(account, accounts);
}
