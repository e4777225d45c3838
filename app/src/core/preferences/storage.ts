// The page's local storage, with every access guarded: a read that fails
// gives nothing, a write that fails is dropped.

export const storagePrefix = "quillpost.";
export const legacyStoragePrefix = "tallvox.";

function storage(): Storage {
  return window.localStorage;
}

export function readStored(key: string): string | null {
  try {
    return storage().getItem(key);
  } catch {
    return null;
  }
}

export function writeStored(key: string, value: string): void {
  try {
    storage().setItem(key, value);
  } catch {
    // the value in memory still holds until the page loads again
  }
}

export function removeStored(key: string): void {
  try {
    storage().removeItem(key);
  } catch {
    // as for a failed write
  }
}

// The stored JSON, or undefined when it is absent, unreadable or not JSON.
export function readStoredJson(key: string): unknown {
  const text = readStored(key);
  if (text === null) return undefined;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

// Moves keys written under the older product prefix to the current one; a
// value already under the new key wins. A failure stops the move; what was
// left is tried again at the next page load.
export function migrateStorageKeys(target: Storage | undefined = undefined): void {
  try {
    const store = target ?? storage();
    const old: string[] = [];
    for (let i = 0; i < store.length; i++) {
      const key = store.key(i);
      if (key !== null && key.startsWith(legacyStoragePrefix)) old.push(key);
    }
    for (const key of old) {
      const renamed = storagePrefix + key.slice(legacyStoragePrefix.length);
      const value = store.getItem(key);
      if (value !== null && store.getItem(renamed) === null) store.setItem(renamed, value);
      store.removeItem(key);
    }
  } catch {
    // silently stopped
  }
}
