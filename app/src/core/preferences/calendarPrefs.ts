// Stores of the calendar, reminders, notices, pick-a-time links and the tray
// agenda switches.
import {
  createStore,
  defaultOnPreference,
  defaultOnStore,
  isRecord,
  jsonStore,
  textList,
  type Store,
} from "./store";
import { readStoredJson, writeStored } from "./storage";

export interface CalendarPrefs {
  hidden: string[];
  colours: Record<string, string>;
  hideWeekends: boolean;
  dockDetails: boolean;
  lastAccount: number | null;
  secondZone: string | null;
  weekNumbers: boolean;
}

export const calendarPrefsStore = jsonStore<CalendarPrefs>("quillpost.calendarPrefs", (stored) => {
  const p = isRecord(stored) ? stored : {};
  return {
    hidden: textList(p.hidden),
    colours: isRecord(p.colours) ? (p.colours as Record<string, string>) : {},
    hideWeekends: p.hideWeekends === true,
    dockDetails: p.dockDetails === true,
    lastAccount: typeof p.lastAccount === "number" ? p.lastAccount : null,
    secondZone: typeof p.secondZone === "string" && p.secondZone !== "" ? p.secondZone : null,
    weekNumbers: p.weekNumbers !== false,
  };
});

export const eventRemindersStore = defaultOnStore("quillpost.eventReminders");
export const inviteNoticesStore = defaultOnStore("quillpost.inviteNotices");

const twoDaysMs = 2 * 24 * 60 * 60 * 1000;

// Reminder keys with the time they were handled. Read from storage on every
// use, since the main window and the reminder window both write them.
export interface KeyTimeRecord {
  readonly key: string;
  // The keys recorded less than two days before `now`.
  recent(now: number): Set<string>;
  // Records the keys at `now`, dropping entries two days old or older.
  remember(keys: Iterable<string>, now: number): void;
}

function keyTimeRecord(key: string): KeyTimeRecord {
  const load = (): Record<string, number> => {
    const stored = readStoredJson(key);
    const times: Record<string, number> = {};
    if (isRecord(stored)) {
      for (const [k, t] of Object.entries(stored)) if (typeof t === "number") times[k] = t;
    }
    return times;
  };
  return {
    key,
    recent(now) {
      return new Set(Object.entries(load()).filter(([, t]) => now - t < twoDaysMs).map(([k]) => k));
    },
    remember(keys, now) {
      const times = Object.fromEntries(Object.entries(load()).filter(([, t]) => now - t < twoDaysMs));
      for (const k of keys) times[k] = now;
      writeStored(key, JSON.stringify(times));
    },
  };
}

export const firedRemindersRecord = keyTimeRecord("quillpost.firedReminders");
export const closedRemindersRecord = keyTimeRecord("quillpost.closedReminders");

export interface KnownInvite {
  state: "waiting" | "show" | "done";
  seen: number;
  end: number;
}

export interface KnownInvites {
  // Account id (as text) to the end of its last clean scan.
  upTo: Record<string, number>;
  // Invitation uid to what the page knows of it.
  invites: Record<string, KnownInvite>;
}

export const knownInvitesStore = jsonStore<KnownInvites>("quillpost.knownInvites", (stored) =>
  isRecord(stored) && isRecord(stored.upTo) && isRecord(stored.invites)
    ? { upTo: stored.upTo as KnownInvites["upTo"], invites: stored.invites as KnownInvites["invites"] }
    : { upTo: {}, invites: {} },
);

export const picksToldLimit = 200;

// Pick-a-time notices already reported, each "<pick id>:<state>", newest last.
export const picksToldStore: Store<string[]> = (() => {
  const store = jsonStore<string[]>("quillpost.picksTold", (stored) => textList(stored).slice(-picksToldLimit));
  return { ...store, set: (list: string[]) => store.set(list.slice(-picksToldLimit)) };
})();

const offerNames = new Map<string, Store<string>>();

// The sender name on one account's pick-a-time links.
export function offerNameStore(accountId?: number | string): Store<string> {
  const key = "quillpost.offerName." + (accountId ?? "");
  let store = offerNames.get(key);
  if (!store) {
    store = createStore<string>({ key, read: (text) => text ?? "", write: (name) => (name === "" ? null : name) });
    offerNames.set(key, store);
  }
  return store;
}

export const menuBarAgendaPreference = defaultOnPreference("quillpost.menuBarAgenda");
export const menuBarNamePreference = defaultOnPreference("quillpost.menuBarName");
export const menuBarTimePreference = defaultOnPreference("quillpost.menuBarTime");

// The composer's spell checking.
export const spellCheckStore = defaultOnStore("quillpost.spellcheck");
