// The attendee field of the event forms: the invited people as removable
// chips, then an input that suggests contacts while the user types and turns
// typed or picked addresses into chips.
import { useEffect, useId, useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { createPortal } from "react-dom";
import { X } from "lucide-react";
import { bareAddress, emailAddressPattern, noReplyPattern } from "../reader/addresses";
import { suggestContacts, type ContactSuggestion } from "./calendarSidecar";

export interface PeoplePickerProps {
  // Addresses; the ones the picker adds are in lower case.
  people: string[];
  onChange: (people: string[]) => void;
  // For the input.
  className?: string;
  // Address → display name; names of picked suggestions are added to it.
  names?: Map<string, string>;
}

const maxSuggestions = 6;
const closeDelayMs = 150;

function localPart(address: string): string {
  const at = address.indexOf("@");
  return (at < 0 ? address : address.slice(0, at)).toLowerCase();
}

export function PeoplePicker({ people, onChange, className, names }: PeoplePickerProps) {
  const [text, setText] = useState("");
  const [suggestions, setSuggestions] = useState<ContactSuggestion[]>([]);
  const [highlight, setHighlight] = useState(0);
  const [position, setPosition] = useState<{ left: number; top: number; width: number } | null>(null);
  // Every change of the text makes answers still on their way stale.
  const request = useRef(0);
  const nameMap = useRef(names ?? new Map<string, string>());
  const box = useRef<HTMLDivElement>(null);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const peopleRef = useRef(people);
  peopleRef.current = people;
  const listId = useId();

  useEffect(() => () => clearTimeout(closeTimer.current), []);

  useLayoutEffect(() => {
    if (suggestions.length === 0 || !box.current) {
      setPosition(null);
      return;
    }
    const r = box.current.getBoundingClientRect();
    setPosition({ left: r.left, top: r.bottom + 4, width: r.width });
  }, [suggestions.length]);

  const clearSuggestions = () => {
    request.current++;
    setSuggestions([]);
  };

  const changeText = (next: string) => {
    setText(next);
    const n = ++request.current;
    const q = next.trim();
    if (q.length < 2) {
      setSuggestions([]);
      return;
    }
    suggestContacts(q).then(
      (found) => {
        if (request.current !== n) return;
        const invited = new Set(peopleRef.current.map((p) => p.toLowerCase()));
        const wanted = q.toLowerCase();
        const usable = found.filter((c) => !noReplyPattern.test(c.email) && !invited.has(c.email.toLowerCase()));
        const byAddress = usable.filter((c) => localPart(c.email).includes(wanted));
        const others = usable.filter((c) => !localPart(c.email).includes(wanted));
        setSuggestions([...byAddress, ...others].slice(0, maxSuggestions));
        setHighlight(0);
      },
      () => {
        if (request.current === n) setSuggestions([]);
      },
    );
  };

  // Adds a picked suggestion or a typed text; false when it is no address.
  const add = (item: ContactSuggestion | string): boolean => {
    const address = typeof item === "string" ? bareAddress(item) : item.email.toLowerCase();
    if (!emailAddressPattern.test(address)) return false;
    if (typeof item !== "string" && item.name) nameMap.current.set(address, item.name);
    if (!peopleRef.current.includes(address)) onChange([...peopleRef.current, address]);
    setText("");
    clearSuggestions();
    return true;
  };

  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    const stop = () => {
      e.preventDefault();
      e.stopPropagation();
    };
    const shown = suggestions.length > 0;
    if ((e.key === "ArrowDown" || e.key === "ArrowUp") && shown) {
      stop();
      const step = e.key === "ArrowDown" ? 1 : -1;
      setHighlight((h) => (h + step + suggestions.length) % suggestions.length);
    } else if (e.key === "Enter" || e.key === "Tab" || e.key === ",") {
      if (text.trim() === "" && !shown) return;
      const added = shown ? add(suggestions[highlight] ?? suggestions[0]!) : add(text);
      // A Tab that added nobody moves the focus on as usual.
      if (added || e.key !== "Tab") stop();
    } else if (e.key === "Escape" && shown) {
      stop();
      clearSuggestions();
    } else if (e.key === "Backspace" && text === "" && people.length > 0) {
      onChange(people.slice(0, -1));
    }
  };

  const onBlur = () => {
    if (emailAddressPattern.test(bareAddress(text))) add(text);
    clearTimeout(closeTimer.current);
    closeTimer.current = setTimeout(clearSuggestions, closeDelayMs);
  };

  return (
    <div ref={box} className="flex w-full flex-wrap items-center gap-1">
      {people.map((address) => (
        <span
          key={address}
          title={address}
          className="flex max-w-full items-center gap-0.5 rounded-full bg-elevated py-0.5 pr-1 pl-2 text-xs text-ink"
        >
          <span className="truncate">{nameMap.current.get(address) ?? address}</span>
          <button
            type="button"
            aria-label={`Remove ${address}`}
            onClick={() => onChange(people.filter((p) => p !== address))}
            className="flex size-4 shrink-0 items-center justify-center rounded-full text-muted hover:bg-hover hover:text-ink"
          >
            <X size={11} aria-hidden />
          </button>
        </span>
      ))}
      <input
        type="text"
        value={text}
        role="combobox"
        aria-label="Invite people"
        aria-expanded={suggestions.length > 0}
        aria-controls={listId}
        aria-autocomplete="list"
        placeholder={people.length === 0 ? "Invite people" : ""}
        onChange={(e) => changeText(e.target.value)}
        onKeyDown={onKeyDown}
        onBlur={onBlur}
        className={`min-w-[8rem] flex-1 bg-transparent text-[13px] text-ink outline-none placeholder:text-muted ${className ?? ""}`}
      />
      {suggestions.length > 0 &&
        createPortal(
          <ul
            id={listId}
            role="listbox"
            aria-label="Suggested people"
            className="fixed z-[70] overflow-hidden rounded-lg border border-line bg-elevated py-1 shadow-lg"
            style={position ? { left: position.left, top: position.top, width: position.width } : { visibility: "hidden" }}
          >
            {suggestions.map((s, i) => (
              <li
                key={s.email}
                role="option"
                aria-selected={i === highlight}
                onMouseEnter={() => setHighlight(i)}
                onMouseDown={(e) => {
                  // Picking keeps the focus in the input.
                  e.preventDefault();
                  add(s);
                }}
                className={`flex cursor-default items-baseline gap-2 px-3 py-1.5 text-[13px] ${i === highlight ? "bg-hover" : ""}`}
              >
                <span className="truncate text-ink">{s.name || s.email}</span>
                {s.name && <span className="truncate text-xs text-muted">{s.email}</span>}
              </li>
            ))}
          </ul>,
          document.body,
        )}
    </div>
  );
}
