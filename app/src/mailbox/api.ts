// The mailbox screen's sidecar methods and the records they carry. Every
// request of the screen goes through here; a key whose value is absent is
// left out of the params.
import type { InvitationInfo } from "../calendar/invitation";
import { sidecar } from "../core/sidecar";
import type { AccountInfo, AuthStatus } from "../core/sidecar";
import type { OutgoingAttachment } from "../composer/Composer";

export type { AccountInfo, AuthStatus };

export interface Tag {
  id: string;
  name: string;
}

export type Flag = 0 | 1;

// One row of every thread list, as the sidecar sends it.
export interface ThreadSummary {
  id: string;
  account_id: number;
  account_email?: string;
  subject?: string;
  snippet?: string;
  summary?: string;
  from_name?: string;
  from_email?: string;
  participants?: string[];
  recipients?: string[];
  last_message_at: number;
  message_count?: number;
  unread: Flag;
  pinned?: Flag;
  starred?: Flag;
  muted?: Flag;
  responded?: string;
  labels?: Tag[];
  category?: string;
  attachment?: unknown;
  invite?: unknown;
  snoozed_until?: number;
  remind_at?: number | null;
  translation?: { from: string; text: string };
}

// Every row in one shape, keys in one order, so that the engine keeps one
// hidden class for them and scans of long lists stay fast.
export function normalizeThread(t: ThreadSummary): ThreadSummary {
  return {
    id: t.id,
    account_id: t.account_id,
    account_email: t.account_email,
    subject: t.subject,
    snippet: t.snippet,
    summary: t.summary,
    from_name: t.from_name,
    from_email: t.from_email,
    participants: t.participants,
    recipients: t.recipients,
    last_message_at: t.last_message_at,
    message_count: t.message_count,
    unread: t.unread,
    pinned: t.pinned,
    starred: t.starred,
    muted: t.muted,
    responded: t.responded,
    labels: t.labels,
    category: t.category,
    attachment: t.attachment,
    invite: t.invite,
    snoozed_until: t.snoozed_until,
    remind_at: t.remind_at,
    translation: t.translation,
  };
}

const threads = (request: Promise<ThreadSummary[]>) => request.then((list) => list.map(normalizeThread));

export interface Folder {
  id: string;
  name: string;
  delimiter?: string;
  accountId: number;
}

export interface Category {
  id: string;
  name: string;
  description?: string;
  color?: string;
  icon?: string;
}

export interface SmartFolder {
  id: string;
  name: string;
  query: string;
  icon?: string;
}

export interface FolderUnread {
  accountId: number;
  id: string;
  unread: number;
}

export interface SyncDelta {
  changed: number;
  fullResync: boolean;
  version?: unknown;
}

import type { AiSwitches } from "../settings/aiFeatures";
export { aiFeaturesOff, type AiSwitches } from "../settings/aiFeatures";

function defined(params: Record<string, unknown>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(params)) if (value !== undefined) out[key] = value;
  return out;
}

const call = <T>(method: string, params?: Record<string, unknown>) =>
  params === undefined ? sidecar.call<T>(method) : sidecar.call<T>(method, defined(params));

// Lists
export const listInbox = (limit: number, attachments: boolean) =>
  threads(call<ThreadSummary[]>("threads.list", { limit, attachments }));

export interface FolderListParams {
  labelId: string;
  accountId?: number;
  rows: number;
  localOnly?: true;
}
export const listFolder = (params: FolderListParams) => threads(call<ThreadSummary[]>("threads.byLabel", { ...params }));
export const listStarred = () => threads(call<ThreadSummary[]>("threads.starred", { limit: 100 }));
export const listSnoozed = () => threads(call<ThreadSummary[]>("snoozes.list"));
export const loadOlderThreads = (params: { labelId?: string; accountId?: number }) =>
  call<{ added: number }>("threads.loadOlder", { count: 100, ...params });
export const searchThreads = (q: string) => threads(call<ThreadSummary[]>("search", { q }));

// What the screen lists besides threads
export const listFolders = () => call<Folder[]>("labels.list");
export const listFolderUnread = () => call<FolderUnread[]>("labels.unread");
export const listCategories = () => call<Category[]>("categories.list");
export const listSmartFolders = () => call<SmartFolder[]>("smartFolders.list");
export const listTags = () => call<Tag[]>("tags.list");
export const readAccounts = () => call<AuthStatus>("auth.status");
export const readAiStatus = () => call<{ enabled?: Partial<AiSwitches> }>("ai.status");

// Fetching
export const runFullSync = () => call<{ synced?: number }>("sync.run");
export const runIncrementalSync = () => call<SyncDelta>("sync.incremental");
export const checkCalendarReplies = () => call<unknown>("calendar.replies");

// Changes to threads
export const markThreadRead = (threadId: string) => call<unknown>("thread.markRead", { threadId });
export const markThreadUnread = (threadId: string) => call<unknown>("thread.markUnread", { threadId });
export const archiveThread = (threadId: string) => call<unknown>("thread.archive", { threadId });
export const trashThread = (threadId: string) => call<unknown>("thread.trash", { threadId });
export const setThreadsStarred = (threadIds: string[], on: boolean) => call<unknown>("threads.star", { threadIds, on });
export const setThreadsPinned = (threadIds: string[], on: boolean) => call<unknown>("threads.pin", { threadIds, on });
export const snoozeThreadsUntil = (threadIds: string[], untilMs: number) =>
  call<unknown>("threads.snooze", { threadIds, untilMs });
export const unsnoozeThreadsNow = (threadIds: string[]) => call<unknown>("threads.unsnooze", { threadIds });
export const archiveThreads = (threadIds: string[]) => call<unknown>("threads.archive", { threadIds });
export const trashThreads = (threadIds: string[]) => call<unknown>("threads.trash", { threadIds });
export const spamThreadsNow = (threadIds: string[]) => call<unknown>("threads.spam", { threadIds });
export const markThreadsRead = (threadIds: string[]) => call<unknown>("threads.markRead", { threadIds });
export const markThreadsUnread = (threadIds: string[]) => call<unknown>("threads.markUnread", { threadIds });
// `labelId`: the folder, or "SPAM" / "TRASH" when leaving those.
export const moveThreadsTo = (threadIds: string[], labelId: string, accountId?: number) =>
  call<unknown>("threads.move", { threadIds, labelId, accountId });
export const moveThreadsBackToInbox = (threadIds: string[], labelId: string, accountId?: number) =>
  call<unknown>("threads.moveToInbox", { threadIds, labelId, accountId });
export const setThreadsMuted = (threadIds: string[], on: boolean) =>
  call<{ errors?: string[] }>("threads.mute", { threadIds, on });
export const tagThreadsNamed = (threadIds: string[], name: string) =>
  call<{ label: Tag; tags: Tag[] }>("threads.tag", { threadIds, name });
export const untagThreadsById = (threadIds: string[], labelId: string) =>
  call<unknown>("threads.untag", { threadIds, labelId });
export const categorizeThread = (threadId: string, category: string) =>
  call<unknown>("thread.categorize", { threadId, category });
export const categorizeThreadsAll = (threadIds: string[], category: string) =>
  call<unknown>("threads.categorize", { threadIds, category });

// Rules (the records are the Rules page's own)
import type { Rule, RuleActions, RuleRun as RulesRun } from "../settings/rules";
export type { Rule, RuleActions, RulesRun };
export const createRule = (rule: { name: string; query: string; actions: RuleActions }) =>
  call<Rule[]>("rules.create", { ...rule });
export const runRule = (id: number) => call<RulesRun>("rules.runNow", { id });
export const runRulesOn = (threadIds: string[]) => call<RulesRun>("rules.runNow", { threadIds });

// Follow-up reminders
export interface FollowUpReminder {
  threadId: string;
  subject: string;
  to: string;
  sentAt: number;
  firedAt: number | null;
}
export const listReminders = () => call<FollowUpReminder[]>("reminders.list");
export const setReminder = (threadId: string, dueAt: number) => call<unknown>("reminders.set", { threadId, dueAt });
export const clearReminder = (threadId: string) => call<unknown>("reminders.clear", { threadId });

// AI sorting
export interface ResortEstimatePart {
  threads: number;
  calls: number;
  inputTokens: number;
  outputTokens: number;
  costUsd: number | null;
}
export interface ResortEstimate extends ResortEstimatePart {
  model: string;
  recent?: ResortEstimatePart & { since: unknown };
}
export interface TriageAnswer {
  annotated: number;
  inView: number;
}
export const triageMail = (params?: { resort: true; view?: string; since?: unknown }) =>
  call<TriageAnswer>("ai.triage", params);
export const estimateResort = () => call<ResortEstimate>("ai.resortEstimate");

// What the list asks of a thread without opening it
export interface ThreadPeople {
  subject: string;
  people: { email: string; name: string }[];
  accountId: number;
}
export const peekInvitation = (threadId: string) => call<{ invite: InvitationInfo | null }>("invite.peek", { threadId });
export const readThreadPeople = (threadId: string) => call<ThreadPeople>("thread.people", { threadId });

// The sidebar's folders, categories and smart folders; each answers the whole new list.
export const createFolder = (name: string, accountId?: number) =>
  call<{ labels: Folder[] }>("labels.create", { name, accountId });
export const renameFolder = (id: string, name: string, accountId: number) =>
  call<{ labels: Folder[] }>("labels.rename", { id, name, accountId });
export const deleteFolder = (id: string, accountId: number) => call<{ labels: Folder[] }>("labels.delete", { id, accountId });
export const createCategory = (params: { name: string; description: string; color: string; icon: string }) =>
  call<{ categories: Category[]; id: string }>("categories.create", { ...params });
export const deleteCategory = (id: string) => call<{ categories: Category[] }>("categories.delete", { id });
export const setCategoryIcon = (id: string, icon: string) =>
  call<{ categories: Category[] }>("categories.setIcon", { id, icon });
export const createSmartFolder = (params: { name: string; query: string; icon?: string }) =>
  call<{ smartFolders: SmartFolder[] }>("smartFolders.create", { ...params });
export const renameSmartFolder = (id: string, name: string) =>
  call<{ smartFolders: SmartFolder[] }>("smartFolders.rename", { id, name });
export const deleteSmartFolder = (id: string) => call<{ smartFolders: SmartFolder[] }>("smartFolders.delete", { id });
export const setSmartFolderIcon = (id: string, icon: string) =>
  call<{ smartFolders: SmartFolder[] }>("smartFolders.setIcon", { id, icon });

// Composing: what a composer starts with, drafts, and sending.
export type ComposeAttachment = Omit<OutgoingAttachment, "share">;

// A message as the sidecar prepares it for a composer.
interface ComposedMessage {
  messageId?: string;
  accountId?: number;
  to?: string;
  cc?: string;
  bcc?: string;
  subject?: string;
  attachments?: ComposeAttachment[];
}

export interface ComposeDraftAnswer extends ComposedMessage {
  quotedRich?: { attribution: string; html: string };
  quotedHtml?: string;
  quotedText?: string;
  inReplyTo?: string;
  references?: string;
}

export interface ComposeAgainAnswer extends ComposedMessage {
  body?: string;
  html?: string;
}

export interface StoredDraft extends ComposeAgainAnswer {
  messageId: string;
  accountId: number;
  threadId?: string;
  inReplyTo?: string;
  references?: string;
}

// The fields of an outgoing message that drafts.save and the sending methods take.
export interface OutgoingParams {
  accountId?: number;
  threadId?: string;
  messageId?: string;
  to: string;
  cc: string;
  bcc: string;
  subject: string;
  body: string;
  html: string;
  attachments?: ComposeAttachment[];
  draftOf?: string;
  inReplyTo?: string;
  references?: string;
}

export const composeDraft = (params: {
  threadId: string;
  messageId?: string;
  mode: "reply" | "replyAll" | "forward";
  withImages: boolean;
  asAttachment?: boolean;
}) => call<ComposeDraftAnswer>("compose.draft", { ...params });
export const composeAgain = (threadId: string, messageId?: string) =>
  call<ComposeAgainAnswer>("compose.again", { threadId, messageId });
export const openStoredDraft = (threadId: string) => call<StoredDraft>("drafts.open", { threadId });
export const saveDraft = (params: OutgoingParams) => call<unknown>("drafts.save", { ...params });
export const deleteDraft = (messageId: string, accountId: number) => call<unknown>("drafts.delete", { messageId, accountId });

// The sending method for each kind of message.
export type SendMethod = "mail.send" | "thread.reply" | "mail.forward";
export const sendOutgoing = (method: SendMethod, params: OutgoingParams) => call<unknown>(method, { ...params });
