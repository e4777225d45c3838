// What a message's header row shows: recipients and their tooltip, the
// sent-status icon, the snippet of a closed message and the sender's avatar.
import { parseAddresses, type AddressEntry } from "./addresses";
import { foldQuoted } from "./quotes";
import type { ThreadMessage } from "./readerSidecar";

export interface Recipients {
  to: AddressEntry[];
  cc: AddressEntry[];
}

export function recipientsOf(message: Pick<ThreadMessage, "to" | "cc">): Recipients {
  return { to: parseAddresses(message.to), cc: parseAddresses(message.cc) };
}

export function shownName(entry: AddressEntry, selfEmails: ReadonlySet<string>): string {
  if (selfEmails.has(entry.email.toLowerCase())) return "me";
  return entry.name || entry.email;
}

export const recipientsTooltipLimit = 10;

export function recipientsTooltip({ to, cc }: Recipients, selfEmails: ReadonlySet<string>): string {
  const takenTo = to.slice(0, recipientsTooltipLimit);
  const takenCc = cc.slice(0, recipientsTooltipLimit - takenTo.length);
  const lines: string[] = [];
  const line = (label: string, entries: AddressEntry[]) => {
    if (entries.length) lines.push(`${label}: ${entries.map((e) => shownName(e, selfEmails)).join(", ")}`);
  };
  line("To", takenTo);
  line("Cc", takenCc);
  const more = to.length + cc.length - recipientsTooltipLimit;
  if (more > 0) lines.push(`and ${more} more`);
  return lines.join("\n");
}

export type SentStatus = "forwarded" | "replied" | null;

export function sentStatus(message: Pick<ThreadMessage, "sent" | "subject">): SentStatus {
  if (!message.sent) return null;
  const subject = (message.subject ?? "").trim().toLowerCase();
  if (/^fwd?:/.test(subject)) return "forwarded";
  if (subject.startsWith("re:")) return "replied";
  return null;
}

const entities: [RegExp, string][] = [
  [/&nbsp;/gi, " "],
  [/&lt;/gi, "<"],
  [/&gt;/gi, ">"],
  [/&quot;/gi, '"'],
  [/&#39;/gi, "'"],
  [/&amp;/gi, "&"],
];

// A short line of text from HTML or text, without parsing it.
export function snippetText(source: string): string {
  let text = source.replace(/<(style|script)\b[^>]*>[\s\S]*?<\/\1\s*>/gi, " ").replace(/<[^>]*>/g, " ");
  for (const [pattern, value] of entities) text = text.replace(pattern, value);
  return text.replace(/\s+/g, " ").trim().slice(0, 120);
}

export function messageSnippet(message: ThreadMessage, conversation: boolean): string {
  if (conversation && !message.pending) {
    const folded = foldQuoted(message.subject, message.html, message.text);
    const html = folded ? folded.html : message.html;
    const text = folded ? folded.text : message.text;
    return snippetText(html.trim() ? html : text);
  }
  return snippetText(message.text.trim() ? message.text : message.html);
}

export function initials(name: string, email: string): string {
  const source = name.trim() || email.split("@")[0] || "";
  const words = source.split(/[\s._-]+/).filter(Boolean);
  if (words.length === 0) return "?";
  const first = Array.from(words[0]!)[0] ?? "";
  const last = words.length > 1 ? (Array.from(words[words.length - 1]!)[0] ?? "") : "";
  return (first + last).toUpperCase() || "?";
}

export function avatarHue(email: string): number {
  const text = email.toLowerCase();
  let hash = 0;
  for (let i = 0; i < text.length; i++) hash = (Math.imul(hash, 31) + text.charCodeAt(i)) | 0;
  return Math.abs(hash) % 360;
}
