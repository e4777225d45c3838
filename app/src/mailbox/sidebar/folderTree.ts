// An account's flat folder list as indented rows: each folder under the
// nearest folder whose full name is a prefix of its path.
import type { Folder } from "../api";

export interface FolderTreeRow {
  folder: Folder;
  // The name shown: the path below the parent, or the full name at the top.
  leaf: string;
  depth: number;
  hasChildren: boolean;
  // Every folder below, depth-first, folded ones included.
  descendants: Folder[];
}

const collator = new Intl.Collator(undefined, { sensitivity: "base" });

export function buildFolderTree(folders: readonly Folder[], isFolded: (folder: Folder) => boolean): FolderTreeRow[] {
  const byName = new Map<string, Folder>();
  for (const f of folders) byName.set(f.name, f);

  const leafOf = new Map<Folder, string>();
  const children = new Map<Folder, Folder[]>();
  const roots: Folder[] = [];
  for (const f of folders) {
    const delimiter = f.delimiter ?? "";
    let parent: Folder | undefined;
    let leaf = f.name;
    if (delimiter !== "") {
      const parts = f.name.split(delimiter);
      // The nearest existing ancestor wins; missing levels are skipped.
      for (let k = parts.length - 1; k >= 1 && !parent; k--) {
        const prefix = parts.slice(0, k).join(delimiter);
        const candidate = byName.get(prefix);
        if (candidate && candidate !== f) {
          parent = candidate;
          leaf = f.name.slice(prefix.length + delimiter.length);
        }
      }
    }
    leafOf.set(f, leaf);
    if (parent) {
      const list = children.get(parent) ?? [];
      list.push(f);
      children.set(parent, list);
    } else {
      roots.push(f);
    }
  }

  const descendantsOf = (f: Folder): Folder[] =>
    (children.get(f) ?? []).flatMap((child) => [child, ...descendantsOf(child)]);
  const sorted = (level: readonly Folder[]) =>
    [...level].sort((a, b) => collator.compare(leafOf.get(a)!, leafOf.get(b)!));

  const rows: FolderTreeRow[] = [];
  const emit = (level: readonly Folder[], depth: number) => {
    for (const folder of sorted(level)) {
      const own = children.get(folder) ?? [];
      rows.push({ folder, leaf: leafOf.get(folder)!, depth, hasChildren: own.length > 0, descendants: descendantsOf(folder) });
      if (own.length > 0 && !isFolded(folder)) emit(own, depth + 1);
    }
  };
  emit(roots, 0);
  return rows;
}
