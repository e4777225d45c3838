// Small module-level stores, each with one storage key: a value held in
// memory, a setter that writes it through, and listeners told of each change.
import { useSyncExternalStore } from "react";
import { readStored, removeStored, writeStored } from "./storage";

export interface Store<T> {
  readonly key: string;
  get(): T;
  // Changes the value in memory, writes it through and tells every listener.
  set(value: T): void;
  subscribe(listener: () => void): () => void;
  // Hook: the current value, rendering its user again after every change.
  use(): T;
  // Forgets the value in memory so the next read takes the stored one (tests).
  reload(): void;
}

export interface StoreSpec<T> {
  key: string;
  // The value of the stored text; null when there is none or it cannot be read.
  read(text: string | null): T;
  // The text to store, or null to remove the key.
  write(value: T): string | null;
}

export function createStore<T>(spec: StoreSpec<T>): Store<T> {
  let loaded = false;
  let value: T;
  const listeners = new Set<() => void>();
  const get = (): T => {
    if (!loaded) {
      value = spec.read(readStored(spec.key));
      loaded = true;
    }
    return value;
  };
  const subscribe = (listener: () => void) => {
    listeners.add(listener);
    return () => {
      listeners.delete(listener);
    };
  };
  return {
    key: spec.key,
    get,
    set(next: T) {
      value = next;
      loaded = true;
      const text = spec.write(next);
      if (text === null) removeStored(spec.key);
      else writeStored(spec.key, text);
      for (const listener of [...listeners]) listener();
    },
    subscribe,
    use: () => useSyncExternalStore(subscribe, get),
    reload() {
      loaded = false;
    },
  };
}

// A store of JSON; text that does not parse reads as `undefined` for `parse`.
export function jsonStore<T>(key: string, parse: (stored: unknown) => T): Store<T> {
  return createStore<T>({
    key,
    read: (text) => {
      if (text === null) return parse(undefined);
      try {
        return parse(JSON.parse(text) as unknown);
      } catch {
        return parse(undefined);
      }
    },
    write: (value) => JSON.stringify(value),
  });
}

export interface BooleanPreference {
  readonly key: string;
  get(): boolean;
  set(on: boolean): void;
  use(): boolean;
  subscribe(listener: () => void): () => void;
  reload(): void;
}

// An on/off preference stored as "1" or "0": no stored value gives the
// default, "0" gives off, any other text on.
export function booleanPreference(key: string, defaultValue: boolean): BooleanPreference {
  return createStore<boolean>({
    key,
    read: (text) => (text === null ? defaultValue : text !== "0"),
    write: (on) => (on ? "1" : "0"),
  });
}

// An on/off store that is on unless "0" is stored.
export function defaultOnStore(key: string): Store<boolean> {
  return createStore<boolean>({ key, read: (text) => text !== "0", write: (on) => (on ? "1" : "0") });
}

// An on/off store that is on only when "1" is stored.
export function defaultOffStore(key: string): Store<boolean> {
  return createStore<boolean>({ key, read: (text) => text === "1", write: (on) => (on ? "1" : "0") });
}

// The calendar's on/off pattern: on by default, with a setter and a hook only.
export function defaultOnPreference(key: string): Pick<BooleanPreference, "key" | "set" | "use" | "subscribe"> {
  return booleanPreference(key, true);
}

// Lists stored as JSON keep only the entries of the expected kind.
export function textList(stored: unknown): string[] {
  return Array.isArray(stored) ? stored.filter((x): x is string => typeof x === "string") : [];
}

export function numberList(stored: unknown): number[] {
  return Array.isArray(stored) ? stored.filter((x): x is number => typeof x === "number" && Number.isFinite(x)) : [];
}

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}
