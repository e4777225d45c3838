// Loading what the screen lists besides threads: folders, categories, smart
// folders, tags, the accounts and the AI switches. Failures leave the
// previous value.
import { listCategories, listFolders, listSmartFolders, listTags, readAccounts, readAiStatus, aiFeaturesOff, type AccountInfo, type AiSwitches } from "./api";
import { commitThreads } from "./commitThreads";
import { loadFolderCounts } from "./countsLoading";
import { loadInbox, reloadView, changeView } from "./loading";
import type { Mailbox } from "./model/Mailbox";
import { inboxView } from "./views";

export function loadFolders(box: Mailbox): void {
  box.answer(listFolders(), (folders) => box.places.patch({ folders }));
}

export function loadCategories(box: Mailbox): void {
  box.answer(listCategories(), (categories) => box.places.patch({ categories }));
}

export function loadSmartFolders(box: Mailbox): void {
  box.answer(listSmartFolders(), (smartFolders) => box.places.patch({ smartFolders }));
}

export function loadTags(box: Mailbox): void {
  box.answer(listTags(), (tags) => box.places.patch({ tags }));
}

// The account list; the account filter reads it, so the shown list follows.
export function takeAccounts(box: Mailbox, accounts: readonly AccountInfo[]): void {
  commitThreads(box, {}, accounts);
}

export function reloadAccounts(box: Mailbox): void {
  box.answer(readAccounts(), (status) => takeAccounts(box, status.accounts ?? []));
}

export function loadAiSwitches(box: Mailbox): void {
  box.answer(readAiStatus(), (status) => takeAiSwitches(box, status.enabled));
}

// A change of AI sorting after the first answer: a category view it leaves
// behind gives way to Arrivals, and the lists are loaded again.
export function takeAiSwitches(box: Mailbox, enabled: Partial<AiSwitches> | undefined): void {
  const ai = { ...aiFeaturesOff, ...enabled };
  const { ai: before, aiKnown } = box.places.getState();
  box.places.patch({ ai, aiKnown: true });
  if (aiKnown && before.sort !== ai.sort) {
    if (!ai.sort && box.list.getState().view.kind === "category") changeView(box, inboxView);
    void loadInbox(box).then(() => reloadView(box));
  }
}

// After an account was removed: back to Arrivals, then the accounts, the
// folders with their counts, and the list read again.
export function afterAccountRemoved(box: Mailbox): void {
  changeView(box, inboxView);
  reloadAccounts(box);
  box.answer(listFolders(), (folders) => {
    box.places.patch({ folders });
    void loadFolderCounts(box);
  });
  reloadView(box);
}
