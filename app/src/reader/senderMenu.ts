// The menu of a sender or recipient name in a message: copy, write to,
// find mail from them or their company, block.
import { companyDomain } from "../core/companyDomain";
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
