// What threads are filed under, sent at once: muting, tags and categories.
// None records an undo; a refusal shows its text and loads the view again.
import { errorText } from "../../core/shell";
import {
  categorizeThread,
  categorizeThreadsAll,
  setThreadsMuted,
  tagThreadsNamed,
  untagThreadsById,
  type Tag,
  type ThreadSummary,
} from "../api";
import { commitThreads, updateThreads } from "../commitThreads";
import { reloadView } from "../loading";
import type { Mailbox } from "../model/Mailbox";
import { noneChecked, noSelectionAnchor } from "../selection";
import { isInboxLike } from "../views";

function failed(box: Mailbox) {
  return (err: unknown) => {
    // Loading a folder clears the banner, so the text comes after the reload starts.
    reloadView(box);
    box.notices.showError(errorText(err));
  };
}

const clearChecked = (box: Mailbox) => commitThreads(box, { selection: { checked: noneChecked } });

export function muteThreads(box: Mailbox, ids: readonly string[], on: boolean): void {
  if (ids.length === 0) return;
  const set = new Set(ids);
  const flag = (on ? 1 : 0) as 0 | 1;
  if (on && isInboxLike(box.list.getState().view)) {
    // Muted mail leaves the inbox.
    updateThreads(box, (list) => list.filter((t) => !set.has(t.id)), { selected: -1, anchor: noSelectionAnchor, checked: noneChecked });
  } else {
    updateThreads(box, (list) => list.map((t) => (set.has(t.id) ? { ...t, muted: flag } : t)));
    clearChecked(box);
  }
  const n = ids.length;
  box.answer(
    setThreadsMuted([...ids], on),
    (answer) => {
      reloadView(box);
      const first = answer?.errors?.[0];
      if (first !== undefined) box.notices.showError(first);
      else if (on) box.notices.showToast(n === 1 ? "Muted. Later replies skip the Inbox." : `Muted ${n} conversations`);
      else box.notices.showToast(n === 1 ? "Unmuted" : `Unmuted ${n} conversations`);
    },
    failed(box),
  );
}

export const pendingTagPrefix = "pending:";

// The tag requests still unanswered, by tag name, per screen: untagging a
// pending tag waits for its real id.
const tagRequests = new WeakMap<Mailbox, Map<string, Promise<Tag | null>>>();

function byName(a: Tag, b: Tag): number {
  return a.name.localeCompare(b.name);
}

const sameName = (a: string, b: string) => a.localeCompare(b, undefined, { sensitivity: "accent" }) === 0;

export function tagThreads(box: Mailbox, ids: readonly string[], rawName: string): void {
  const name = rawName.trim();
  if (name === "" || ids.length === 0) return;
  const set = new Set(ids);
  const pendingId = pendingTagPrefix + name;
  updateThreads(box, (list) =>
    list.map((t) => {
      if (!set.has(t.id) || (t.labels ?? []).some((tag) => sameName(tag.name, name))) return t;
      return { ...t, labels: [...(t.labels ?? []), { id: pendingId, name }].sort(byName) };
    }),
  );
  clearChecked(box);
  const requests = tagRequests.get(box) ?? new Map<string, Promise<Tag | null>>();
  tagRequests.set(box, requests);
  const request = tagThreadsNamed([...ids], name);
  const settled = request.then(
    (answer) => answer.label,
    () => null,
  );
  requests.set(name, settled);
  void settled.then(() => {
    if (requests.get(name) === settled) requests.delete(name);
  });
  box.answer(
    request,
    (answer) => {
      const swap = (t: ThreadSummary) =>
        t.labels?.some((tag) => tag.id === pendingId)
          ? { ...t, labels: t.labels.map((tag) => (tag.id === pendingId ? answer.label : tag)).sort(byName) }
          : t;
      updateThreads(box, (list) => list.map((t) => (set.has(t.id) ? swap(t) : t)));
      box.places.patch({ tags: answer.tags });
    },
    failed(box),
  );
}

export function untagThreads(box: Mailbox, ids: readonly string[], tagId: string): void {
  if (ids.length === 0) return;
  const set = new Set(ids);
  updateThreads(box, (list) =>
    list.map((t) => (set.has(t.id) && t.labels?.some((tag) => tag.id === tagId) ? { ...t, labels: t.labels.filter((tag) => tag.id !== tagId) } : t)),
  );
  const send = (id: string) => box.answer(untagThreadsById([...ids], id), () => {}, failed(box));
  if (!tagId.startsWith(pendingTagPrefix)) {
    send(tagId);
    return;
  }
  // Never sent as it is: the real id comes with the tag request's answer.
  const waiting = tagRequests.get(box)?.get(tagId.slice(pendingTagPrefix.length));
  if (!waiting) return;
  const life = box.currentLife();
  void waiting.then((tag) => {
    if (tag && box.alive(life)) send(tag.id);
  });
}

export function categorizeThreads(box: Mailbox, ids: readonly string[], category: string): void {
  if (ids.length === 0) return;
  const set = new Set(ids);
  updateThreads(box, (list) => list.map((t) => (set.has(t.id) ? { ...t, category } : t)));
  clearChecked(box);
  const request = ids.length === 1 ? categorizeThread(ids[0]!, category) : categorizeThreadsAll([...ids], category);
  box.answer(request, () => {}, failed(box));
}
