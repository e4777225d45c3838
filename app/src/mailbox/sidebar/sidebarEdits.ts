// What the sidebar's editors do: create, rename and delete folders, smart
// folders and categories, and change their icons. Each answer replaces the
// screen's whole list of that kind; a failure shows its text. Every function
// settles, failure or not, so an editor can close when it does.
import { errorText } from "../../core/shell";
import {
  createCategory,
  createFolder,
  createSmartFolder,
  deleteCategory,
  deleteFolder,
  deleteSmartFolder,
  renameFolder,
  renameSmartFolder,
  setCategoryIcon,
  setSmartFolderIcon,
  type Category,
  type Folder,
  type SmartFolder,
} from "../api";
import { commitThreads } from "../commitThreads";
import { changeView } from "../loading";
import type { Mailbox } from "../model/Mailbox";
import { inboxView, type View } from "../views";
import { looksLikeSearchSyntax } from "./searchSyntax";

async function attempt(box: Mailbox, request: () => Promise<void>): Promise<void> {
  try {
    await request();
  } catch (err) {
    box.notices.showError(errorText(err));
  }
}

// The open view was renamed: its title follows.
function renameView(box: Mailbox, view: View): void {
  commitThreads(box, { list: { view } });
}

// The view being removed is open: Arrivals shows at once, before the sidecar answers.
function leaveIfOpen(box: Mailbox, open: boolean): void {
  if (open) changeView(box, inboxView);
}

export function createFolderNamed(box: Mailbox, name: string, accountId: number | undefined): Promise<void> {
  const trimmed = name.trim();
  if (trimmed === "") return Promise.resolve();
  return attempt(box, async () => {
    const { labels } = await createFolder(trimmed, accountId);
    box.places.patch({ folders: labels });
  });
}

// The new name keeps the folder's parent path: the full name less its leaf.
export function renamedFolderPath(folder: Folder, leaf: string, newLeaf: string): string {
  const parent = folder.name.endsWith(leaf) ? folder.name.slice(0, folder.name.length - leaf.length) : "";
  return parent + newLeaf;
}

export function renameFolderLeaf(box: Mailbox, folder: Folder, leaf: string, typed: string): Promise<void> {
  const newLeaf = typed.trim();
  if (newLeaf === "" || newLeaf === leaf) return Promise.resolve();
  return attempt(box, async () => {
    const { labels } = await renameFolder(folder.id, renamedFolderPath(folder, leaf, newLeaf), folder.accountId);
    box.places.patch({ folders: labels });
    const { view } = box.list.getState();
    if (view.kind === "label" && view.id === folder.id) renameView(box, { ...view, name: newLeaf });
  });
}

export function deleteFolderNow(box: Mailbox, folder: Folder): Promise<void> {
  const { view } = box.list.getState();
  leaveIfOpen(box, view.kind === "label" && view.id === folder.id);
  return attempt(box, async () => {
    const { labels } = await deleteFolder(folder.id, folder.accountId);
    box.places.patch({ folders: labels });
  });
}

export interface NewView {
  name: string;
  description: string;
  icon: string;
}

// A description with a search operator makes a smart folder; plain words a
// category, which `onCategory` hears of (its re-sort offer).
export function createViewFromForm(
  box: Mailbox,
  form: NewView,
  onCategory?: (category: { id: string; name: string }) => void,
): Promise<void> {
  const name = form.name.trim();
  const description = form.description.trim();
  if (name === "") return Promise.resolve();
  if (looksLikeSearchSyntax(description)) {
    return attempt(box, async () => {
      const { smartFolders } = await createSmartFolder({ name, query: description, icon: form.icon });
      box.places.patch({ smartFolders });
    });
  }
  return attempt(box, async () => {
    const { categories, id } = await createCategory({ name, description, color: "stone", icon: form.icon });
    box.places.patch({ categories });
    onCategory?.({ id, name });
  });
}

// The smart-folder builder and "Save as view".
export function createSmartFolderFromSearch(box: Mailbox, name: string, query: string): Promise<void> {
  const n = name.trim();
  const q = query.trim();
  if (n === "" || q === "") return Promise.resolve();
  return attempt(box, async () => {
    const { smartFolders } = await createSmartFolder({ name: n, query: q });
    box.places.patch({ smartFolders });
  });
}

export function renameSmartFolderTo(box: Mailbox, smart: SmartFolder, typed: string): Promise<void> {
  const name = typed.trim();
  if (name === "" || name === smart.name) return Promise.resolve();
  return attempt(box, async () => {
    const { smartFolders } = await renameSmartFolder(smart.id, name);
    box.places.patch({ smartFolders });
    const { view } = box.list.getState();
    if (view.kind === "smart" && view.id === smart.id) renameView(box, { ...view, name });
  });
}

export function deleteSmartFolderNow(box: Mailbox, smart: SmartFolder): Promise<void> {
  const { view } = box.list.getState();
  leaveIfOpen(box, view.kind === "smart" && view.id === smart.id);
  return attempt(box, async () => {
    const { smartFolders } = await deleteSmartFolder(smart.id);
    box.places.patch({ smartFolders });
  });
}

// No confirmation: the category leaves the list at once.
export function deleteCategoryNow(box: Mailbox, category: Category): Promise<void> {
  box.places.patch({ categories: box.places.getState().categories.filter((c) => c.id !== category.id) });
  const { view } = box.list.getState();
  leaveIfOpen(box, view.kind === "category" && view.id === category.id);
  return attempt(box, async () => {
    const { categories } = await deleteCategory(category.id);
    box.places.patch({ categories });
  });
}

// The icon changes in the list at once; the answer replaces the list.
export function setViewIcon(box: Mailbox, kind: "smart" | "category", id: string, icon: string): Promise<void> {
  const s = box.places.getState();
  if (kind === "smart") {
    box.places.patch({ smartFolders: s.smartFolders.map((f) => (f.id === id ? { ...f, icon } : f)) });
    return attempt(box, async () => {
      const { smartFolders } = await setSmartFolderIcon(id, icon);
      box.places.patch({ smartFolders });
    });
  }
  box.places.patch({ categories: s.categories.map((c) => (c.id === id ? { ...c, icon } : c)) });
  return attempt(box, async () => {
    const { categories } = await setCategoryIcon(id, icon);
    box.places.patch({ categories });
  });
}
