// What the search dialog knows of the search language: the operator names it
// draws in the accent colour, the names and values it completes at the caret,
// the filter rows and the examples. The meaning of a query is the engine's.

export const highlightOperators = [
  "from", "to", "subject", "is", "category", "cat", "tag", "label", "account", "on", "date",
  "after", "since", "before", "until", "has", "filename", "attachment", "type", "ext", "filetype",
] as const;

// In cycling order.
export const completedOperators = [
  "from", "to", "subject", "is", "category", "tag", "date", "on", "after", "before", "has", "filename", "type", "account",
] as const;

export const attachmentTypes = ["pdf", "image", "png", "jpg", "doc", "docx", "xls", "xlsx", "zip", "csv"] as const;
export const dateOperators = ["on", "date", "after", "since", "before", "until"] as const;
export const dateWords = ["today", "yesterday", "last-week", "last-month", "last-year"] as const;
export const dateHint = "today · 7d · YYYY-MM-DD";

export interface SearchCompletion {
  // Drawn faintly after the query.
  suffix: string;
  // Replaces the last word when accepted; empty for a hint.
  accept: string;
  addSpace: boolean;
  count: number;
  index: number;
}

export interface CompletionValues {
  categoryIds: readonly string[];
  // The latest answer of the sender suggestions.
  senders: readonly string[];
}

function valuesOf(op: string, values: CompletionValues): readonly string[] | undefined {
  switch (op) {
    case "is":
      return ["unread", "read"];
    case "has":
      return ["attachment"];
    case "type":
    case "ext":
    case "filetype":
      return attachmentTypes;
    case "category":
      return values.categoryIds;
    case "from":
    case "to":
      return values.senders;
    default:
      return (dateOperators as readonly string[]).includes(op) ? dateWords : undefined;
  }
}

function pick(candidates: readonly string[], cycle: number) {
  const index = cycle % candidates.length;
  return { shown: candidates[index]!, index, count: candidates.length };
}

// The completion of the query's last word, the alternative `cycle` (modulo
// their number) shown; null when there is none.
export function completeLastWord(query: string, cycle: number, values: CompletionValues): SearchCompletion | null {
  if (query === "" || /\s$/.test(query)) return null;
  const word = query.slice(query.lastIndexOf(" ") + 1);
  const colon = word.indexOf(":");
  if (colon < 0) {
    const typed = word.toLowerCase();
    if ((completedOperators as readonly string[]).includes(typed)) {
      return { suffix: ":", accept: `${word}:`, addSpace: false, count: 1, index: 0 };
    }
    const candidates = completedOperators.filter((op) => op.startsWith(typed) && op.length > typed.length);
    if (candidates.length === 0) return null;
    const { shown, index, count } = pick(candidates, cycle);
    return { suffix: `${shown.slice(typed.length)}:`, accept: `${shown}:`, addSpace: false, count, index };
  }
  const op = word.slice(0, colon).toLowerCase();
  const value = word.slice(colon + 1);
  if ((dateOperators as readonly string[]).includes(op) && value === "") {
    return { suffix: dateHint, accept: "", addSpace: false, count: 1, index: 0 };
  }
  const list = valuesOf(op, values);
  if (!list || value === "") return null;
  const typed = value.toLowerCase();
  const candidates = list.filter((entry) => entry.toLowerCase().startsWith(typed) && entry.toLowerCase() !== typed);
  if (candidates.length === 0) return null;
  const { shown, index, count } = pick(candidates, cycle);
  return { suffix: shown.slice(value.length), accept: `${op}:${shown}`, addSpace: true, count, index };
}

// The query with its last word replaced by the accepted completion.
export function acceptCompletion(query: string, completion: SearchCompletion): string {
  const head = query.slice(0, query.lastIndexOf(" ") + 1);
  return head + completion.accept + (completion.addSpace ? " " : "");
}

export interface QuerySpan {
  text: string;
  operator: boolean;
}

const operatorPattern = new RegExp(`(?<![A-Za-z0-9])(?:${highlightOperators.join("|")}):`, "gi");

// The query cut into plain text and operator names with their colon.
export function operatorSpans(query: string): QuerySpan[] {
  const spans: QuerySpan[] = [];
  let at = 0;
  for (const match of query.matchAll(operatorPattern)) {
    if (match.index > at) spans.push({ text: query.slice(at, match.index), operator: false });
    spans.push({ text: match[0], operator: true });
    at = match.index + match[0].length;
  }
  if (at < query.length) spans.push({ text: query.slice(at), operator: false });
  return spans;
}

// "from:" or "to:" (lower case) at the end of the query, at its start or after
// white space, with something typed after it: what to ask suggestions for.
export function suggestionRequest(query: string): { field: "from" | "to"; prefix: string } | null {
  const match = /(?:^|\s)(from|to):(\S*)$/.exec(query);
  if (!match || match[2] === "") return null;
  return { field: match[1] as "from" | "to", prefix: match[2]! };
}

export interface FilterRow {
  token: string;
  insert: string;
  description: string;
}

const allFilterRows: readonly FilterRow[] = [
  { token: "from:", insert: "from:", description: "Sender name or email" },
  { token: "to:", insert: "to:", description: "Recipient" },
  { token: "subject:", insert: "subject:", description: "Words in the subject" },
  { token: "is:unread", insert: "is:unread ", description: "Unread only" },
  { token: "is:read", insert: "is:read ", description: "Read only" },
  { token: "category:", insert: "category:", description: "AI category (receipts, needs-reply, …)" },
  { token: "tag:", insert: "tag:", description: "A tag you applied" },
  { token: "account:", insert: "account:", description: "An account: gmail, icloud or part of the address" },
  { token: "date:", insert: "date:", description: "A day: today, yesterday, 7d, 2026-07-01" },
  { token: "after:", insert: "after:", description: "On or after a date" },
  { token: "before:", insert: "before:", description: "Before a date" },
  { token: "has:attachment", insert: "has:attachment ", description: "Has a file attached" },
  { token: "filename:", insert: "filename:", description: "Attachment file name" },
  { token: "type:", insert: "type:", description: "Attachment type: pdf, image, xlsx, …" },
];

export function searchFilterRows(categoryIds: readonly string[]): readonly FilterRow[] {
  return categoryIds.length > 0 ? allFilterRows : allFilterRows.filter((row) => row.token !== "category:");
}

const searchExamples = [
  "from:zorla is:unread",
  "subject:invoice after:last-month",
  "has:attachment type:pdf",
  "category:receipts after:7d",
  '"weekly report" before:2026-01-01',
  "is:unread -category:newsletters",
];

export function usableSearchExamples(categoryIds: readonly string[]): string[] {
  return categoryIds.length > 0 ? searchExamples : searchExamples.filter((e) => !e.includes("category:"));
}

export const askExamples = [
  "Invoices from last month",
  "Unread mail from people, no newsletters",
  "Anything with a PDF from this week",
] as const;
