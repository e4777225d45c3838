// Removals that outlive the screen that started them. A screen that goes
// away sends its pending removal; when the connection has dropped (the usual
// reason a screen goes) the removal is held here, page-wide, and sent once the
// sidecar is connected again. Until its answer the threads stay hidden in
// whatever screen shows, and that screen, not the one that went, hears the
// outcome.
import { sidecar } from "../../core/sidecar";
import { errorText } from "../../core/shell";

export interface HeldRemoval {
  ids: readonly string[];
  send: () => Promise<unknown>;
}

// What the mounted screen does with the outcome of a held removal.
export interface RemovalListener {
  sent(ids: readonly string[]): void;
  failed(ids: readonly string[], message: string): void;
}

interface Entry extends HeldRemoval {
  inFlight: boolean;
}

const held: Entry[] = [];
// Failures that came while no screen was there to hear them.
const unheard: { ids: readonly string[]; message: string }[] = [];
let listener: RemovalListener | null = null;
let stopWatching: (() => void) | null = null;

const connected = () => sidecar.snapshot().conn === "connected";

function settle(entry: Entry, outcome: (l: RemovalListener) => void): void {
  const at = held.indexOf(entry);
  if (at >= 0) held.splice(at, 1);
  if (held.length === 0) {
    stopWatching?.();
    stopWatching = null;
  }
  if (listener) outcome(listener);
}

function send(entry: Entry): void {
  entry.inFlight = true;
  entry.send().then(
    () => settle(entry, (l) => l.sent(entry.ids)),
    (err: unknown) => {
      entry.inFlight = false;
      // Lost on the way: held again for the next connection.
      if (!connected()) return;
      const message = errorText(err);
      settle(entry, (l) => l.failed(entry.ids, message));
      if (!listener) unheard.push({ ids: entry.ids, message });
    },
  );
}

function sendWaiting(): void {
  for (const entry of [...held]) if (!entry.inFlight) send(entry);
}

// Takes over a removal of a screen that is going away.
export function handOverRemoval(removal: HeldRemoval): void {
  const entry: Entry = { ...removal, inFlight: false };
  held.push(entry);
  if (stopWatching) {
    if (connected()) send(entry);
    return;
  }
  // Told at once of the state now, then of every change.
  stopWatching = sidecar.subscribe((snapshot) => {
    if (snapshot.conn === "connected") sendWaiting();
  });
}

// The threads of removals not yet answered, which a new screen keeps hidden.
export function heldRemovalIds(): Set<string> {
  return new Set(held.flatMap((entry) => entry.ids));
}

// The mounted screen hears the outcomes from now on; the returned function ends that.
export function listenForHeldRemovals(next: RemovalListener): () => void {
  listener = next;
  for (const { ids, message } of unheard.splice(0)) next.failed(ids, message);
  return () => {
    if (listener === next) listener = null;
  };
}
