// The ten-second countdown between "Save" and `calendar.create`: one request
// waits per host, Undo drops it, a second save or the host going away sends
// it at once.
import { useCallback, useEffect, useRef, useState } from "react";
import { errorText } from "../core/shell";
import { setLastAccount } from "./calendarPrefs";
import { createEvent } from "./calendarSidecar";
import { createParams, type NewEventRequest } from "./eventCreation";

type FailureListener = (message: string) => void;
const unhostedFailureListeners = new Set<FailureListener>();

// A create sent because its host went away has no form left to show its
// failure in; the screen that stays (the mailbox) shows it instead.
export function onUnhostedCreateFailure(listener: FailureListener): () => void {
  unhostedFailureListeners.add(listener);
  return () => {
    unhostedFailureListeners.delete(listener);
  };
}

export interface EventCreation {
  pending: NewEventRequest | null;
  queue: (request: NewEventRequest) => void;
  undo: () => void;
}

export function useEventCreation(onDone: () => void, onError: (message: string) => void): EventCreation {
  const [pending, setPendingState] = useState<NewEventRequest | null>(null);
  const pendingRef = useRef<NewEventRequest | null>(null);
  const hosted = useRef(true);
  const latest = useRef({ onDone, onError });
  latest.current = { onDone, onError };

  const setPending = useCallback((request: NewEventRequest | null) => {
    pendingRef.current = request;
    if (hosted.current) setPendingState(request);
  }, []);

  const send = useCallback((request: NewEventRequest) => {
    createEvent(createParams(request)).then(
      () => {
        setLastAccount(request.accountId);
        if (hosted.current) latest.current.onDone();
      },
      (err: unknown) => {
        const message = errorText(err);
        if (hosted.current) latest.current.onError(message);
        else for (const listener of [...unhostedFailureListeners]) listener(message);
      },
    );
  }, []);

  const queue = useCallback(
    (request: NewEventRequest) => {
      const waiting = pendingRef.current;
      if (waiting) send(waiting);
      if (request.seconds <= 0) {
        setPending(null);
        send(request);
      } else {
        setPending(request);
      }
    },
    [send, setPending],
  );

  const undo = useCallback(() => setPending(null), [setPending]);

  // One tick per second of the waiting request.
  useEffect(() => {
    if (!pending) return;
    const timer = setTimeout(() => {
      const waiting = pendingRef.current;
      if (waiting !== pending) return;
      const seconds = waiting.seconds - 1;
      if (seconds <= 0) {
        setPending(null);
        send(waiting);
      } else {
        setPending({ ...waiting, seconds });
      }
    }, 1000);
    return () => clearTimeout(timer);
  }, [pending, send, setPending]);

  // Leaving the host sends what waits rather than dropping it.
  useEffect(() => {
    hosted.current = true;
    return () => {
      hosted.current = false;
      const waiting = pendingRef.current;
      pendingRef.current = null;
      if (waiting) send(waiting);
    };
  }, [send]);

  return { pending, queue, undo };
}
