// The three recipient fields of one composer with what they share: the
// suggestion list, which field shows it, and the chip being dragged.
import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import { suggestContacts } from "../calendar/calendarSidecar";
import {
  committedChip,
  fieldFromText,
  movedChip,
  suggestionChip,
  type ContactSuggestion,
  type RecipientFields,
  type RecipientKind,
} from "./recipients";

export interface SuggestionState {
  list: readonly ContactSuggestion[];
  highlighted: number;
  // The field whose suggestions show, or none.
  active: RecipientKind | null;
}

export interface RecipientsModel {
  fields: RecipientFields;
  shown: { cc: boolean; bcc: boolean };
  suggestions: SuggestionState;
  inputs: Readonly<Record<RecipientKind, RefObject<HTMLInputElement>>>;
  drag: { source: { field: RecipientKind; index: number } | null; target: RecipientKind | null };
  type: (kind: RecipientKind, text: string) => void;
  commit: (kind: RecipientKind) => void;
  pick: (kind: RecipientKind, suggestion: ContactSuggestion) => void;
  highlight: (index: number) => void;
  clearSuggestions: () => void;
  focused: (kind: RecipientKind) => void;
  blurred: () => void;
  removeChip: (kind: RecipientKind, index: number) => void;
  move: (from: RecipientKind, index: number, to: RecipientKind) => void;
  toggle: (kind: "cc" | "bcc") => void;
  startDrag: (field: RecipientKind, index: number) => void;
  dragOver: (target: RecipientKind | null) => void;
  endDrag: () => void;
}

const noSuggestions: SuggestionState = { list: [], highlighted: 0, active: null };
const blurClearMs = 120;

export function useRecipients(initial: { to?: string; cc?: string; bcc?: string }): RecipientsModel {
  const [fields, setFields] = useState<RecipientFields>(() => ({
    to: fieldFromText(initial.to),
    cc: fieldFromText(initial.cc),
    bcc: fieldFromText(initial.bcc),
  }));
  const fieldsRef = useRef(fields);
  fieldsRef.current = fields;
  const [shown, setShown] = useState(() => ({ cc: (initial.cc ?? "").trim() !== "", bcc: (initial.bcc ?? "").trim() !== "" }));
  const [suggestions, setSuggestions] = useState<SuggestionState>(noSuggestions);
  const [dragSource, setDragSource] = useState<{ field: RecipientKind; index: number } | null>(null);
  const [dragTarget, setDragTarget] = useState<RecipientKind | null>(null);
  const to = useRef<HTMLInputElement>(null);
  const cc = useRef<HTMLInputElement>(null);
  const bcc = useRef<HTMLInputElement>(null);
  const inputs = useRef({ to, cc, bcc }).current;
  const [focusNext, setFocusNext] = useState<RecipientKind | null>(null);
  const blurTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const live = useRef(true);

  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
      clearTimeout(blurTimer.current);
    };
  }, []);
  // A field shown by a toggle takes the focus once it is drawn.
  useEffect(() => {
    if (!focusNext) return;
    inputs[focusNext].current?.focus();
    setFocusNext(null);
  }, [focusNext, inputs]);

  const setField = (kind: RecipientKind, change: (f: RecipientFields[RecipientKind]) => RecipientFields[RecipientKind]) => {
    fieldsRef.current = { ...fieldsRef.current, [kind]: change(fieldsRef.current[kind]) };
    setFields(fieldsRef.current);
  };

  const type = useCallback((kind: RecipientKind, text: string) => {
    setField(kind, (f) => ({ ...f, draft: text }));
    const q = text.trim();
    if (q.length < 2) {
      setSuggestions({ ...noSuggestions, active: kind });
      return;
    }
    setSuggestions((s) => ({ ...s, active: kind }));
    suggestContacts(q).then(
      (list) => {
        // An answer for a text the field no longer holds would offer the wrong people.
        if (!live.current || fieldsRef.current[kind].draft.trim() !== q) return;
        setSuggestions((s) => ({ list: Array.isArray(list) ? list : [], highlighted: 0, active: s.active }));
      },
      () => {
        if (live.current && fieldsRef.current[kind].draft.trim() === q) setSuggestions((s) => ({ ...s, list: [] }));
      },
    );
  }, []);

  const suggestionsRef = useRef(suggestions);
  suggestionsRef.current = suggestions;

  const commit = useCallback((kind: RecipientKind) => {
    const s = suggestionsRef.current;
    const chip = committedChip(fieldsRef.current[kind].draft, s.list, s.highlighted, s.active === kind);
    if (chip !== null) setField(kind, (f) => ({ chips: [...f.chips, chip], draft: "" }));
    setSuggestions((prev) => ({ ...prev, list: [], highlighted: 0 }));
  }, []);

  const pick = useCallback((kind: RecipientKind, suggestion: ContactSuggestion) => {
    setField(kind, (f) => ({ chips: [...f.chips, suggestionChip(suggestion)], draft: "" }));
    setSuggestions(noSuggestions);
  }, []);

  const show = (kind: "cc" | "bcc") => setShown((s) => (s[kind] ? s : { ...s, [kind]: true }));

  const move = useCallback((from: RecipientKind, index: number, target: RecipientKind) => {
    const next = movedChip(fieldsRef.current, from, index, target);
    if (!next) return;
    fieldsRef.current = next;
    setFields(next);
    if (target !== "to") show(target);
  }, []);

  const shownRef = useRef(shown);
  shownRef.current = shown;
  const toggle = useCallback(
    (kind: "cc" | "bcc") => {
      const input = inputs[kind].current;
      if (!shownRef.current[kind]) {
        show(kind);
        setFocusNext(kind);
        return;
      }
      const f = fieldsRef.current[kind];
      if (f.chips.length === 0 && f.draft.trim() === "") {
        const hadFocus = input !== null && input === document.activeElement;
        setShown((s) => ({ ...s, [kind]: false }));
        if (hadFocus) setFocusNext("to");
      } else {
        input?.focus();
      }
    },
    [inputs],
  );

  return {
    fields,
    shown,
    suggestions,
    inputs,
    drag: { source: dragSource, target: dragTarget },
    type,
    commit,
    pick,
    highlight: (index) => setSuggestions((s) => ({ ...s, highlighted: index })),
    clearSuggestions: () => setSuggestions((s) => ({ ...s, list: [], highlighted: 0 })),
    focused: (kind) => {
      clearTimeout(blurTimer.current);
      setSuggestions((s) => (s.active === kind ? s : { ...s, active: kind }));
    },
    blurred: () => {
      clearTimeout(blurTimer.current);
      blurTimer.current = setTimeout(() => {
        if (live.current) setSuggestions((s) => ({ ...s, list: [], highlighted: 0 }));
      }, blurClearMs);
    },
    removeChip: (kind, index) => setField(kind, (f) => ({ ...f, chips: f.chips.filter((_, i) => i !== index) })),
    move,
    toggle,
    startDrag: (field, index) => setDragSource({ field, index }),
    dragOver: setDragTarget,
    endDrag: () => {
      setDragSource(null);
      setDragTarget(null);
    },
  };
}

