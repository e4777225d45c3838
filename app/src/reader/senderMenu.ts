// The menu of a sender or recipient name in a message: copy, write to,
// find mail from them or their company, block.
import type { ContextMenuItem } from "../core/ContextMenu";

export interface SenderMenuTarget {
  name: string;
  email: string;
}

export interface SenderMenuHandlers {
  onComposeTo?: (address: string) => void;
  onSearchFrom?: (text: string) => void;
  onBlockSender?: (name: string, email: string) => void;
}

// Public mail services, whose domain says nothing about a sender's company.
export const publicMailDomains: ReadonlySet<string> = new Set([
  "gmail.com",
  "googlemail.com",
  "icloud.com",
  "me.com",
  "mac.com",
  "outlook.com",
  "hotmail.com",
  "live.com",
  "yahoo.com",
  "proton.me",
  "protonmail.com",
  "gmx.com",
  "aol.com",
]);

// The company part of an address, or null for none or a public mail service.
// (The mailbox screen has the same rule; the reader keeps its own copy so it
// needs nothing from the mailbox's internals.)
export function companyDomain(address: string): string | null {
  const parts = address.split("@");
  if (parts.length < 2) return null;
  const domain = parts[1]!.trim().toLowerCase();
  return domain && !publicMailDomains.has(domain) ? domain : null;
}

const copy = (text: string) => {
  navigator.clipboard?.writeText(text).catch(() => {});
};

export function senderMenuItems({ name, email }: SenderMenuTarget, handlers: SenderMenuHandlers): ContextMenuItem[] {
  const label = name || email;
  const items: ContextMenuItem[] = [];
  if (email) items.push({ label: `Copy ${email}`, onClick: () => copy(email) });
  if (name) items.push({ label: `Copy ${name}`, onClick: () => copy(name) });
  const { onComposeTo, onSearchFrom, onBlockSender } = handlers;
  if (onComposeTo) items.push({ label: `New email to ${label}`, onClick: () => onComposeTo(name ? `${name} <${email}>` : email) });
  if (onSearchFrom) {
    items.push({ label: `Find emails from ${label}`, onClick: () => onSearchFrom(email || name) });
    const domain = email ? companyDomain(email) : null;
    if (domain) items.push({ label: `Find emails from ${domain}`, onClick: () => onSearchFrom(domain) });
  }
  if (onBlockSender && email) items.push({ label: `Block ${label}…`, onClick: () => onBlockSender(name, email) });
  return items;
}
