// How the sidebar names an account: its own name, else the name another
// listing of the same address carries, else its provider's label when it is
// the only account of that provider, else its address.
import type { AccountInfo } from "../api";

const providerLabels: Readonly<Record<string, string>> = { gmail: "Gmail", icloud: "iCloud", outlook: "Outlook" };

export function accountLabel(account: AccountInfo, accounts: readonly AccountInfo[]): string {
  const label = account.provider ? providerLabels[account.provider] : undefined;
  const alone = accounts.filter((a) => a.provider === account.provider).length <= 1;
  return label && alone ? label : account.email;
}

export function accountDisplayName(account: AccountInfo, accounts: readonly AccountInfo[]): string {
  if (account.name) return account.name;
  const named = accounts.find((a) => a.email === account.email && a.name);
  return named?.name ?? accountLabel(account, accounts);
}
