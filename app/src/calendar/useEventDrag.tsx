// Moving, resizing and copying events with the pointer in the day panel and
// the week page. The change shows at once; with people invited a dialog asks
// first, otherwise a toast offers Undo. A refused change draws the event back.
import { useCallback, useEffect, useRef, useState, type PointerEvent as ReactPointerEvent, type ReactNode } from "react";
import { formatClock, formatShortDay } from "../core/dates";
import { PromptDialog, type PromptConfig } from "../core/PromptDialog";
import { errorText } from "../core/shell";
import { updateEvent } from "./calendarSidecar";
import { dateText } from "./drafts";
import { canMoveAllDay, canMoveEvent, canMoveTimed, movedRange, moveUpdateParams, resizedRange, shiftedDays, type TimeRange } from "./eventDrag";
import { eventKeyText, type CalendarEvent } from "./events";
import { eventTime } from "./eventTime";
import { UndoToast } from "./UndoToast";

export interface DragProposal {
  event: CalendarEvent;
  start: number;
  end: number;
  copy: boolean;
}

export interface EventDragOptions {
  providers: ReadonlyMap<number, string>;
  onSaved: () => void;
  onCopy?: (event: CalendarEvent, start: number, end: number) => void;
}

export interface DragStartOptions {
  hourPx: number;
  columns: boolean;
  edge: boolean;
}

export interface EventDrag {
  start: (press: ReactPointerEvent<HTMLElement>, event: CalendarEvent, options: DragStartOptions) => void;
  startAllDay: (press: ReactPointerEvent<HTMLElement>, event: CalendarEvent) => void;
  ghost: DragProposal | null;
  justDragged: () => boolean;
  isMoving: (event: CalendarEvent) => boolean;
  apply: <T extends CalendarEvent>(events: T[]) => T[];
  ui: ReactNode;
}

const dragThresholdPx = 4;
const optimisticMs = 15_000;
const toastMs = 8_000;

interface Toast {
  text: string;
  undo?: () => void;
}

interface Optimistic {
  start: string;
  end: string;
  save: number;
}

function timeText(t: number, allDay: boolean): string {
  return allDay ? dateText(t) : new Date(t).toISOString();
}

function peopleText(n: number): string {
  return n === 1 ? "1 person" : `${n} people`;
}

// The question asked before people get an email about the change.
export function changeQuestion(event: CalendarEvent, range: TimeRange, resize: boolean): Pick<PromptConfig, "title" | "description" | "confirmLabel"> {
  const n = event.people.length;
  const name = event.title || "Busy";
  const when = event.allDay
    ? `day: ${formatShortDay(range.start)}`
    : `time: ${formatShortDay(range.start)}, ${formatClock(range.start)}–${formatClock(range.end)}`;
  return {
    title: resize ? `Change the length of “${name}”?` : `Move “${name}”?`,
    description: `${n === 1 ? "The person" : `The ${n} people`} on it will get an email with the new ${when}.`,
    confirmLabel: `${resize ? "Change" : "Move"} and tell ${peopleText(n)}`,
  };
}

export function useEventDrag({ providers, onSaved, onCopy }: EventDragOptions): EventDrag {
  const [ghost, setGhost] = useState<DragProposal | null>(null);
  const [optimistic, setOptimistic] = useState<ReadonlyMap<string, Optimistic>>(new Map());
  const [prompt, setPrompt] = useState<PromptConfig | null>(null);
  const [toast, setToast] = useState<Toast | null>(null);
  const latest = useRef({ providers, onSaved, onCopy });
  latest.current = { providers, onSaved, onCopy };
  const dragged = useRef(false);
  const saves = useRef(0);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    const all = timers.current;
    return () => {
      mounted.current = false;
      for (const timer of all) clearTimeout(timer);
      all.clear();
    };
  }, []);

  const later = (ms: number, run: () => void) => {
    const timer = setTimeout(() => {
      timers.current.delete(timer);
      run();
    }, ms);
    timers.current.add(timer);
  };

  // A toast goes 8 s after it is shown.
  useEffect(() => {
    if (!toast) return;
    const timer = setTimeout(() => setToast((t) => (t === toast ? null : t)), toastMs);
    return () => clearTimeout(timer);
  }, [toast]);

  // Drops the save's times unless a later save has replaced them.
  const dropTimes = (key: string, save: number) =>
    setOptimistic((map) => {
      if (map.get(key)?.save !== save) return map;
      const next = new Map(map);
      next.delete(key);
      return next;
    });

  const save = (event: CalendarEvent, from: TimeRange, to: TimeRange, withToast: boolean, resize: boolean) => {
    const key = eventKeyText(event);
    const id = ++saves.current;
    setOptimistic((map) => new Map(map).set(key, { start: timeText(to.start, event.allDay), end: timeText(to.end, event.allDay), save: id }));
    updateEvent(moveUpdateParams(event, to.start, to.end)).then(
      () => {
        if (!mounted.current) return;
        latest.current.onSaved();
        if (withToast) {
          const moved = { ...event, start: timeText(to.start, event.allDay), end: timeText(to.end, event.allDay) };
          const text = resize
            ? `Now ends at ${formatClock(to.end)}`
            : `Moved to ${formatShortDay(to.start)}${event.allDay ? "" : ` ${formatClock(to.start)}`}`;
          setToast({
            text,
            undo: () => {
              setToast(null);
              save(moved, to, from, false, resize);
            },
          });
        } else {
          setToast(null);
        }
        later(optimisticMs, () => dropTimes(key, id));
      },
      (err: unknown) => {
        if (!mounted.current) return;
        dropTimes(key, id);
        setToast({ text: `Couldn't move the event: ${errorText(err)}` });
      },
    );
  };

  const change = (event: CalendarEvent, to: TimeRange, resize: boolean) => {
    const from = { start: eventTime(event.start, event.allDay), end: eventTime(event.end, event.allDay) };
    if (event.people.length === 0) {
      setGhost(null);
      save(event, from, to, true, resize);
      return;
    }
    setPrompt({ ...changeQuestion(event, to, resize), onConfirm: () => save(event, from, to, false, resize) });
  };

  // One drag: the window's listeners for its length, and the proposal it makes.
  const track = (
    press: ReactPointerEvent<HTMLElement>,
    propose: (dx: number, dy: number, alt: boolean) => DragProposal,
    finish: (proposal: DragProposal, alt: boolean) => void,
    cursor: (proposal: DragProposal) => string,
  ) => {
    const x0 = press.clientX;
    const y0 = press.clientY;
    let proposal: DragProposal | null = null;
    let began = false;
    // The drag's cursor is shown by a cover over the window, not set on the
    // body: every element inherits the body's cursor, and a crowded week
    // would work out the style of thousands of blocks again. The cover also
    // keeps the moves from hovering over, and hit-testing, every block.
    let cover: HTMLDivElement | null = null;
    const showCursor = (value: string) => {
      if (!cover) {
        cover = document.createElement("div");
        cover.style.cssText = "position:fixed;inset:0;z-index:2147483647";
        document.body.appendChild(cover);
      }
      cover.style.cursor = value;
    };
    const end = () => {
      window.removeEventListener("pointermove", onMove);
      window.removeEventListener("pointerup", onUp);
      window.removeEventListener("pointercancel", onCancel);
      window.removeEventListener("keydown", onKey, true);
      cover?.remove();
      cover = null;
    };
    const onMove = (e: PointerEvent) => {
      const dx = e.clientX - x0;
      const dy = e.clientY - y0;
      if (!began && Math.abs(dx) < dragThresholdPx && Math.abs(dy) < dragThresholdPx) return;
      began = true;
      const next = propose(dx, dy, e.altKey);
      // Most moves stay within the same quarter hour: nothing to draw again.
      if (proposal && next.start === proposal.start && next.end === proposal.end && next.copy === proposal.copy) return;
      proposal = next;
      showCursor(cursor(proposal));
      setGhost(proposal);
    };
    const onUp = (e: PointerEvent) => {
      end();
      if (!proposal) return;
      dragged.current = true;
      setTimeout(() => {
        dragged.current = false;
      }, 0);
      finish(proposal, e.altKey);
    };
    const onCancel = () => {
      end();
      setGhost(null);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      e.stopPropagation();
      end();
      setGhost(null);
      if (!proposal) return;
      // The release that ends the pointer press is not a click on the event.
      dragged.current = true;
      const release = () => {
        window.removeEventListener("pointerup", release, true);
        setTimeout(() => {
          dragged.current = false;
        }, 0);
      };
      window.addEventListener("pointerup", release, true);
    };
    window.addEventListener("pointermove", onMove);
    window.addEventListener("pointerup", onUp);
    window.addEventListener("pointercancel", onCancel);
    window.addEventListener("keydown", onKey, true);
  };

  const start = (press: ReactPointerEvent<HTMLElement>, event: CalendarEvent, { hourPx, columns, edge }: DragStartOptions) => {
    if (press.button !== 0) return;
    const provider = latest.current.providers.get(event.accountId);
    const movable = canMoveTimed(event, provider);
    const copyable = !edge && !!latest.current.onCopy && !event.allDay;
    if (!movable && !(copyable && (press.altKey || !canMoveEvent(event, provider)))) return;
    if (!movable && !copyable) return;
    const from = eventTime(event.start, false);
    const to = eventTime(event.end, false);
    const width = columns && !edge ? (press.currentTarget.parentElement?.getBoundingClientRect().width ?? 0) : 0;
    const isCopy = (alt: boolean) => !edge && !!latest.current.onCopy && (alt || !movable);
    track(
      press,
      (dx, dy, alt) => {
        if (edge) return { event, ...resizedRange(from, to, dy, hourPx), copy: false };
        const days = width > 0 ? Math.round(dx / width) || 0 : 0;
        return { event, ...movedRange(from, to, dy, hourPx, days), copy: isCopy(alt) };
      },
      (proposal, alt) => {
        if (isCopy(alt)) {
          setGhost(null);
          latest.current.onCopy!(event, proposal.start, proposal.end);
          return;
        }
        if (!movable || (proposal.start === from && proposal.end === to)) {
          setGhost(null);
          return;
        }
        setGhost({ ...proposal, copy: false });
        change(event, proposal, edge);
      },
      (proposal) => (edge ? "ns-resize" : proposal.copy ? "copy" : "grabbing"),
    );
  };

  const startAllDay = (press: ReactPointerEvent<HTMLElement>, event: CalendarEvent) => {
    if (press.button !== 0 || !canMoveAllDay(event, latest.current.providers.get(event.accountId))) return;
    const from = eventTime(event.start, true);
    const to = eventTime(event.end, true);
    const width = press.currentTarget.parentElement?.getBoundingClientRect().width ?? 0;
    track(
      press,
      (dx) => ({ event, ...shiftedDays(from, to, width > 0 ? Math.round(dx / width) || 0 : 0), copy: false }),
      (proposal) => {
        if (proposal.start === from) {
          setGhost(null);
          return;
        }
        change(event, proposal, false);
      },
      () => "grabbing",
    );
  };

  const isMoving = (event: CalendarEvent) =>
    ghost !== null && !ghost.copy && ghost.event.accountId === event.accountId && ghost.event.id === event.id;

  const apply = useCallback(
    <T extends CalendarEvent>(events: T[]): T[] => {
      if (optimistic.size === 0) return events;
      return events.map((e) => {
        const times = optimistic.get(eventKeyText(e));
        return times ? { ...e, start: times.start, end: times.end } : e;
      });
    },
    [optimistic],
  );

  const ui = (
    <>
      {prompt && (
        <PromptDialog
          config={prompt}
          onClose={() => {
            setPrompt(null);
            setGhost(null);
          }}
        />
      )}
      {toast && <UndoToast seconds={0} text={toast.text} onUndo={toast.undo} />}
    </>
  );

  return { start, startAllDay, ghost, justDragged: () => dragged.current, isMoving, apply, ui };
}
