// The shape of the mailbox screen's stores: one state record, replaced (never
// changed in place) at each change, and the listeners told of it. A store
// holds state only; whatever asks the sidecar lives in the action functions.
import { useSyncExternalStore } from "react";

export interface ReadableStore<S> {
  getState(): S;
  subscribe(listener: () => void): () => void;
}

export class Store<S> implements ReadableStore<S> {
  private readonly listeners = new Set<() => void>();

  constructor(private state: S) {}

  getState = (): S => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  // Replaces the state and tells every listener; the same record changes nothing.
  set(next: S): void {
    if (next === this.state) return;
    this.state = next;
    for (const listener of [...this.listeners]) listener();
  }

  patch(patch: Partial<S>): void {
    this.set({ ...this.state, ...patch });
  }
}

// The store's state, rendering the component again after every change.
export function useStore<S>(store: ReadableStore<S>): S {
  return useSyncExternalStore(store.subscribe, store.getState);
}
