// "Share free times": a week grid of the calendar's busy events over which
// the user drags the times that suit, and a side panel for the meeting. With
// a pick-a-time service it makes an offer and hands the composer a block of
// time buttons or a link; without one, a sentence listing the free times.
import { useEffect, useLayoutEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { CalendarDays, ChevronLeft, ChevronRight, ChevronUp, Clock, User, Video, X } from "lucide-react";
import { FullWindowPage } from "../core/FullWindowPage";
import { IconButton } from "../core/IconButton";
import { formatClock, formatDayMonth, formatHourLabel } from "../core/dates";
import { sidecar } from "../core/sidecar";
import { DetailRow, SelectField, TextField } from "./EventFields";
import type { CalendarEvent } from "./events";
import { eventTime } from "./eventTime";
import { durationText, freeTimesText, localZoneName, mergeRanges, type TimeRange } from "./freeTimes";
import {
  makeTimeButtonsCard,
  maxPickSlots,
  pickBaseUrl,
  readOfferName,
  slotCountText,
  slotsFromFree,
  stripSubjectPrefix,
  subtractBusy,
  writeOfferName,
  type TimeButtonsCard,
} from "./pickTime";
import {
  addDays,
  blockBox,
  clickRange,
  dayMs,
  defaultMeetingLength,
  dragRange,
  hourMs,
  meetingLengths,
  mondayOf,
  pickAnchor,
  pxPerHour,
  timeAtY,
} from "./schedulePick";
import { dayStart } from "./today";

export { meetingLengths };

export interface SchedulePickerProps {
  accountId: number | null;
  provider: string;
  subject?: string;
  onClose: () => void;
  // Plain text to put into the message (used when no pick-a-time service is set up).
  onInsert: (content: string) => void;
  onInsertLink: (url: string) => void;
  onInsertButtons: (card: TimeButtonsCard) => void;
  // The pick-a-time service's address; the build's own unless given.
  base?: string;
}

type VideoChoice = "none" | "meet" | "link";

const ownLinkPattern = /^https:\/\/\S+$/i;
const weekdayShort = new Intl.DateTimeFormat(undefined, { weekday: "short" });
const systemZone = (): string => Intl.DateTimeFormat().resolvedOptions().timeZone ?? "";
const dayLabel = (t: number) => `${weekdayShort.format(t)} ${formatDayMonth(t)}`;
const spanText = (r: TimeRange) => `${formatClock(r.start)}–${formatClock(r.end)}`;

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function busyEventsOf(events: readonly CalendarEvent[], day: number): { event: CalendarEvent; range: TimeRange }[] {
  const out: { event: CalendarEvent; range: TimeRange }[] = [];
  for (const event of events) {
    if (event.allDay || !event.busy || event.response === "declined") continue;
    const range = { start: eventTime(event.start, false), end: eventTime(event.end, false) };
    if (range.start < day + dayMs && range.end > day) out.push({ event, range });
  }
  return out;
}

interface Drag {
  day: number;
  top: number;
  pressY: number;
  anchor: number;
  moved: boolean;
  last: TimeRange | null;
}

export function SchedulePicker({
  accountId,
  provider,
  subject = "",
  onClose,
  onInsert,
  onInsertLink,
  onInsertButtons,
  base = pickBaseUrl,
}: SchedulePickerProps) {
  const hasService = base !== "";
  const [week, setWeek] = useState(() => mondayOf(Date.now()));
  const [loaded, setLoaded] = useState<{ week: number; events: CalendarEvent[] } | null>(null);
  const [picked, setPicked] = useState<TimeRange[]>([]);
  const [length, setLength] = useState<number>(defaultMeetingLength);
  const [preview, setPreview] = useState<TimeRange | null>(null);
  const [title, setTitle] = useState(() => stripSubjectPrefix(subject));
  const [name, setName] = useState(() => (accountId === null ? "" : readOfferName(accountId)));
  const [serverName, setServerName] = useState("");
  const [video, setVideo] = useState<VideoChoice>("none");
  const [ownLink, setOwnLink] = useState("");
  const [creating, setCreating] = useState(false);
  const [error, setError] = useState("");
  const [menuOpen, setMenuOpen] = useState(false);
  const open = useRef(true);
  const drag = useRef<Drag | null>(null);
  const scroller = useRef<HTMLDivElement>(null);
  const menuArea = useRef<HTMLDivElement>(null);
  const now = Date.now();

  useEffect(() => {
    open.current = true;
    return () => {
      open.current = false;
    };
  }, []);

  useEffect(() => {
    let live = true;
    sidecar
      .call<{ events?: CalendarEvent[] }>("calendar.events", { from: new Date(week).toISOString(), days: 7 })
      .then(
        (answer) => {
          if (live) setLoaded({ week, events: Array.isArray(answer?.events) ? answer.events : [] });
        },
        () => {},
      );
    return () => {
      live = false;
    };
  }, [week]);

  useEffect(() => {
    if (!hasService || accountId === null) return;
    let live = true;
    sidecar.call<{ name?: string }>("offers.name", { accountId }).then(
      (answer) => {
        if (!live || typeof answer?.name !== "string") return;
        const found = answer.name;
        setServerName(found);
        setName((typed) => (typed === "" ? found : typed));
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, [accountId, hasService]);

  useLayoutEffect(() => {
    if (scroller.current) scroller.current.scrollTop = 7.5 * pxPerHour;
  }, []);

  // Escape first closes the insert menu, then the dialog, before anything else hears it.
  const escapeState = useRef({ menuOpen, onClose });
  escapeState.current = { menuOpen, onClose };
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      event.stopPropagation();
      if (escapeState.current.menuOpen) setMenuOpen(false);
      else escapeState.current.onClose();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);

  useEffect(() => {
    if (!menuOpen) return;
    const onPress = (event: PointerEvent) => {
      if (!menuArea.current?.contains(event.target as Node)) setMenuOpen(false);
    };
    window.addEventListener("pointerdown", onPress, true);
    return () => window.removeEventListener("pointerdown", onPress, true);
  }, [menuOpen]);

  const events = loaded && loaded.week === week ? loaded.events : [];
  const days = Array.from({ length: 7 }, (_, i) => addDays(week, i));
  const today = dayStart(now);

  const slots = slotsFromFree(picked, length, now);
  const freeText = freeTimesText(picked, length, now, localZoneName());
  const limitMessage =
    slots.length > maxPickSlots
      ? `That is ${slots.length} times. One email holds up to ${maxPickSlots}.`
      : picked.length > 0 && slots.length === 0
        ? "The picked times are shorter than the meeting."
        : "";
  const ownLinkBad = video === "link" && !ownLinkPattern.test(ownLink.trim());
  const fieldMessage =
    slots.length === 0
      ? ""
      : title.trim() === ""
        ? "Give the meeting a title."
        : name.trim() === ""
          ? "Add your name."
          : ownLinkBad
            ? "A video call link starts with https://"
            : "";
  const status = error || limitMessage || fieldMessage || (slots.length > 0 ? slotCountText(slots.length, length) : "");
  const insertOff =
    creating || ownLinkBad || slots.length === 0 || limitMessage !== "" || title.trim() === "" || name.trim() === "" || accountId === null;
  const videoValue = video === "meet" && provider === "gmail" ? "meet" : video === "link" ? ownLink.trim() : "";

  const insert = (asLink: boolean) => {
    if (accountId === null) return;
    setMenuOpen(false);
    setCreating(true);
    setError("");
    const trimmedTitle = title.trim();
    const trimmedName = name.trim();
    const offered = slots;
    const minutes = length;
    sidecar
      .call<{ url: string }>("offers.create", {
        accountId,
        base,
        title: trimmedTitle,
        from: trimmedName,
        slots: offered,
        video: videoValue,
      })
      .then(
        (answer) => {
          writeOfferName(accountId, trimmedName === serverName ? "" : trimmedName);
          if (!open.current) return;
          if (asLink) onInsertLink(answer.url);
          else onInsertButtons(makeTimeButtonsCard(trimmedTitle, minutes, systemZone(), answer.url, offered, videoValue !== ""));
        },
        (failure: unknown) => {
          if (open.current) setError(errorText(failure));
        },
      )
      .finally(() => {
        if (open.current) setCreating(false);
      });
  };

  const removeRange = (range: TimeRange) => setPicked((list) => list.filter((r) => r !== range));
  const cutSlot = (slot: TimeRange) => setPicked((list) => subtractBusy(list, slot));

  const onColumnDown = (day: number) => (event: ReactPointerEvent<HTMLDivElement>) => {
    if (event.button !== 0 || event.target !== event.currentTarget) return;
    const top = event.currentTarget.getBoundingClientRect().top;
    const anchor = pickAnchor(timeAtY(day, event.clientY - top), Date.now());
    drag.current = { day, top, pressY: event.clientY, anchor, moved: false, last: null };
    event.currentTarget.setPointerCapture?.(event.pointerId);
  };
  const onColumnMove = (event: ReactPointerEvent<HTMLDivElement>) => {
    const d = drag.current;
    if (!d) return;
    if (!d.moved && Math.abs(event.clientY - d.pressY) < 4) return;
    d.moved = true;
    d.last = dragRange(d.anchor, timeAtY(d.day, event.clientY - d.top), d.day, Date.now());
    setPreview(d.last);
  };
  const onColumnUp = () => {
    const d = drag.current;
    if (!d) return;
    drag.current = null;
    setPreview(null);
    const range = d.moved ? d.last : clickRange(d.anchor, length, d.day);
    if (range && range.end > range.start && range.end > Date.now()) setPicked((list) => mergeRanges([...list, range]));
  };

  const pickedLabel = (range: TimeRange) => {
    if (!hasService) return spanText(range);
    const starts = slotsFromFree([range], length, now).map((s) => formatClock(s.start));
    return starts.length > 0 ? starts.join(", ") : formatClock(range.start);
  };

  const slotDays: { label: string; slots: TimeRange[] }[] = [];
  for (const slot of slots) {
    const label = dayLabel(slot.start);
    const last = slotDays[slotDays.length - 1];
    if (last && last.label === label) last.slots.push(slot);
    else slotDays.push({ label, slots: [slot] });
  }

  const side = (
    <section aria-label="Meeting" className="flex h-full flex-col gap-3">
      <h2 className="text-[13px] font-semibold">Meeting</h2>
      {hasService && (
        <>
          <input
            type="text"
            value={title}
            maxLength={80}
            placeholder="Title"
            aria-label="Meeting title"
            onChange={(e) => setTitle(e.target.value)}
            className="w-full rounded-md border border-line bg-canvas px-2 py-1.5 text-[14px] font-semibold"
          />
          <DetailRow icon={Clock}>
            <SelectField aria-label="Length" value={length} onChange={(e) => setLength(Number(e.target.value))}>
              {meetingLengths.map((m) => (
                <option key={m} value={m}>
                  {durationText(m)}
                </option>
              ))}
            </SelectField>
          </DetailRow>
          <DetailRow icon={Video}>
            <SelectField
              aria-label="Video call"
              value={video === "meet" && provider !== "gmail" ? "none" : video}
              onChange={(e) => setVideo(e.target.value as VideoChoice)}
            >
              <option value="none">No video call</option>
              {provider === "gmail" && <option value="meet">Google Meet</option>}
              <option value="link">Own call link</option>
            </SelectField>
            {video === "link" && (
              <input
                type="text"
                value={ownLink}
                maxLength={500}
                placeholder="https:// call link"
                aria-label="https:// call link"
                onChange={(e) => setOwnLink(e.target.value)}
                className="mt-2 w-full rounded-md border border-line bg-canvas px-2 py-1 text-[13px]"
              />
            )}
          </DetailRow>
          <DetailRow icon={User}>
            <TextField value={name} onChange={(text) => setName(text.slice(0, 60))} placeholder="Your name" />
          </DetailRow>
        </>
      )}
      {!hasService && (
        <DetailRow icon={Clock}>
          <SelectField aria-label="Length" value={length} onChange={(e) => setLength(Number(e.target.value))}>
            {meetingLengths.map((m) => (
              <option key={m} value={m}>
                {durationText(m)}
              </option>
            ))}
          </SelectField>
        </DetailRow>
      )}
      <div className="border-t border-line pt-3">
        <DetailRow icon={CalendarDays} top>
          {picked.length === 0 ? (
            <p className="py-1 text-[13px] text-muted">Drag over the times that suit you.</p>
          ) : hasService ? (
            <div className="flex flex-col gap-2" aria-label="Picked times">
              {slotDays.map((d) => (
                <div key={d.label}>
                  <div className="text-[12px] font-medium text-muted">{d.label}</div>
                  <div className="mt-1 flex flex-wrap gap-1">
                    {d.slots.map((s) => (
                      <span key={s.start} className="flex items-center gap-0.5 rounded-md bg-accent/15 py-0.5 pr-0.5 pl-2 text-[12px]">
                        {formatClock(s.start)}
                        <IconButton label={`Remove ${d.label}, ${formatClock(s.start)}`} icon={X} size="sm" onClick={() => cutSlot(s)} />
                      </span>
                    ))}
                  </div>
                </div>
              ))}
            </div>
          ) : (
            <ul className="flex flex-col gap-1" aria-label="Picked times">
              {picked.map((r) => (
                <li key={r.start} className="flex items-center justify-between text-[13px]">
                  {`${dayLabel(r.start)}, ${spanText(r)}`}
                  <IconButton label="Remove these times" icon={X} size="sm" onClick={() => removeRange(r)} />
                </li>
              ))}
            </ul>
          )}
        </DetailRow>
      </div>
      <p role="status" className={`min-h-5 text-[12px] ${error ? "text-danger" : "text-muted"}`}>
        {hasService ? status : freeText}
      </p>
      <div className="mt-auto flex items-center justify-end gap-2 border-t border-line pt-3">
        {hasService ? (
          <div ref={menuArea} className="relative flex">
            <button
              type="button"
              disabled={insertOff}
              onClick={() => insert(false)}
              className="rounded-l-md bg-accent px-3 py-1.5 text-[13px] font-medium text-white disabled:opacity-50"
            >
              {creating ? "Inserting…" : "Insert"}
            </button>
            <button
              type="button"
              aria-label="More ways to insert"
              aria-expanded={menuOpen}
              disabled={insertOff}
              onClick={() => setMenuOpen((o) => !o)}
              className="rounded-r-md border-l border-white/30 bg-accent px-1.5 text-white disabled:opacity-50"
            >
              <ChevronUp size={14} aria-hidden />
            </button>
            {menuOpen && (
              <div role="menu" className="absolute right-0 bottom-full mb-1 min-w-36 rounded-md border border-line bg-elevated py-1 shadow-lg">
                <button type="button" role="menuitem" onClick={() => insert(true)} className="w-full px-3 py-1.5 text-left text-[13px] hover:bg-hover">
                  Insert as link
                </button>
              </div>
            )}
          </div>
        ) : (
          <button
            type="button"
            disabled={freeText === ""}
            onClick={() => onInsert(freeText)}
            className="rounded-md bg-accent px-3 py-1.5 text-[13px] font-medium text-white disabled:opacity-50"
          >
            Insert
          </button>
        )}
        <button type="button" onClick={onClose} className="rounded-md px-3 py-1.5 text-[13px] text-muted hover:bg-hover hover:text-ink">
          Cancel
        </button>
      </div>
    </section>
  );

  const header = (
    <div className="flex items-center justify-center gap-2">
      <button type="button" onClick={() => setWeek(mondayOf(Date.now()))} className="rounded-md border border-line px-2 py-1 text-[12px]">
        Today
      </button>
      <IconButton label="Previous week" icon={ChevronLeft} onClick={() => setWeek((w) => addDays(w, -7))} />
      <IconButton label="Next week" icon={ChevronRight} onClick={() => setWeek((w) => addDays(w, 7))} />
      <span className="text-[13px] font-medium">{`${formatDayMonth(week)} – ${formatDayMonth(addDays(week, 6))}`}</span>
    </div>
  );

  return (
    <div className="fixed inset-0 z-[70]" role="dialog" aria-label="Share free times">
      <FullWindowPage title="Share free times" onClose={onClose} closeButton headerCenter={header} right={side}>
        <div className="flex h-full flex-col">
          <div className="flex shrink-0 border-b border-line pl-12">
            {days.map((d) => (
              <div key={d} className={`flex-1 py-1 text-center text-[12px] ${d === today ? "font-semibold text-ink" : "text-muted"}`}>
                {`${weekdayShort.format(d)} ${new Date(d).getDate()}`}
              </div>
            ))}
          </div>
          <div ref={scroller} className="min-h-0 flex-1 overflow-y-auto" data-testid="schedule-grid">
            <div className="relative flex" style={{ height: 24 * pxPerHour }}>
              <div className="relative w-12 shrink-0">
                {Array.from({ length: 23 }, (_, i) => i + 1).map((h) => (
                  <span key={h} className="absolute right-2 -translate-y-1/2 text-[10px] text-muted" style={{ top: h * pxPerHour }}>
                    {formatHourLabel(h)}
                  </span>
                ))}
              </div>
              {days.map((d) => {
                const past = Math.min(Math.max(now - d, 0), dayMs);
                const mine = picked.filter((r) => r.start < d + dayMs && r.end > d);
                return (
                  <div
                    key={d}
                    aria-label={dayLabel(d)}
                    data-day={d}
                    className="relative flex-1 cursor-crosshair border-l border-line select-none"
                    style={{
                      backgroundImage: `repeating-linear-gradient(to bottom, var(--line) 0 1px, transparent 1px ${pxPerHour / 2}px, color-mix(in srgb, var(--line) 50%, transparent) ${pxPerHour / 2}px ${pxPerHour / 2 + 1}px, transparent ${pxPerHour / 2 + 1}px ${pxPerHour}px)`,
                    }}
                    onPointerDown={onColumnDown(d)}
                    onPointerMove={onColumnMove}
                    onPointerUp={onColumnUp}
                    onPointerCancel={() => {
                      drag.current = null;
                      setPreview(null);
                    }}
                  >
                    {past > 0 && <div className="pointer-events-none absolute inset-x-0 top-0 bg-ink/5" style={{ height: (past / hourMs) * pxPerHour }} />}
                    {busyEventsOf(events, d).map(({ event, range }) => (
                      <div
                        key={event.id}
                        title={`${event.title} ${formatClock(range.start)}–${formatClock(range.end)}`}
                        className="pointer-events-none absolute inset-x-1 overflow-hidden rounded bg-ink/10 px-1 text-[10px] text-muted"
                        style={blockBox(range, d, 14)}
                      >
                        {event.title}
                      </div>
                    ))}
                    {mine.map((r) => (
                      <div
                        key={r.start}
                        data-picked=""
                        className="absolute inset-x-1 flex items-start justify-between overflow-hidden rounded bg-accent px-1 text-[10px] text-white"
                        style={blockBox(r, d, 16)}
                      >
                        <span className="truncate">{pickedLabel(r)}</span>
                        <button
                          type="button"
                          aria-label="Remove these times"
                          title="Remove these times"
                          onPointerDown={(e) => e.stopPropagation()}
                          onClick={() => removeRange(r)}
                          className="shrink-0 rounded hover:bg-white/20"
                        >
                          <X size={11} aria-hidden />
                        </button>
                      </div>
                    ))}
                    {preview && preview.start < d + dayMs && preview.end > d && (
                      <div
                        className="pointer-events-none absolute inset-x-1 overflow-hidden rounded bg-accent px-1 text-[10px] text-white opacity-70"
                        style={blockBox(preview, d, 16)}
                      >
                        {spanText(preview)}
                      </div>
                    )}
                  </div>
                );
              })}
            </div>
          </div>
        </div>
      </FullWindowPage>
    </div>
  );
}

export default SchedulePicker;
