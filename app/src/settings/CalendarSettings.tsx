// The Calendar page: whether each account's calendar can be read, with a way
// to grant access where it is missing, and the calendar's own preferences,
// written through the calendar's setters so every view sees the change; then
// the subscribed calendars and the import of calendar files.
import { useEffect, useMemo, useRef, useState } from "react";
import type { AccountInfo } from "../core/sidecar";
import { sidecar } from "../core/sidecar";
import { timeZoneOptions } from "../core/dates/zones";
import { setSecondZone, setWeekNumbers, useCalendarPrefs } from "../calendar/calendarPrefs";
import type { CalendarAccountState, CalendarEventsResult } from "../calendar/calendarSidecar";
import {
  setEventReminders,
  setInviteNotices,
  setMenuBarAgenda,
  setMenuBarName,
  setMenuBarTime,
  useEventReminders,
  useInviteNotices,
  useMenuBarAgenda,
  useMenuBarName,
  useMenuBarTime,
} from "../calendar/noticePrefs";
import { accountLabel } from "./accountNames";
import { Card, ErrorLine, Row, SettingSwitch, SmallButton } from "./blocks";
import { CalendarFileImport } from "./CalendarFileImport";
import { CalendarSubscriptions } from "./CalendarSubscriptions";

export const calendarProviderNames: Readonly<Record<string, string>> = { gmail: "Google", outlook: "Microsoft" };

const message = (e: unknown) => (e instanceof Error ? e.message : String(e));

// The help line under an account's row: the first of these that applies.
export function calendarAccountHelp(entry: CalendarAccountState): string {
  if (entry.state === "unsupported") return "Quillpost reads calendars from Gmail, iCloud and Outlook accounts.";
  if (entry.error) return entry.error;
  if (entry.state === "needs-access") {
    const name = calendarProviderNames[entry.provider] ?? "the provider";
    return `Connecting asks ${name} to let Quillpost see and add events.`;
  }
  const count = entry.events ?? 0;
  if (count === 0) return "No events in the next 7 days.";
  return `${count} ${count === 1 ? "event" : "events"} in the next 7 days.`;
}

export interface CalendarImportTarget {
  id: number;
  label: string;
}

const importProviders = new Set(["gmail", "outlook", "icloud"]);

// Calendars a file can be imported into: the ready ones of providers that
// hold events.
export function calendarImportTargets(
  states: readonly CalendarAccountState[],
  accounts: readonly AccountInfo[],
): CalendarImportTarget[] {
  return states
    .filter((s) => s.state === "ready" && importProviders.has(s.provider))
    .map((s) => {
      const account = accounts.find((a) => a.id === s.accountId);
      return { id: s.accountId, label: account?.name || account?.email || "Calendar" };
    });
}

function AccountStatus({ entry }: { entry: CalendarAccountState }) {
  if (entry.state !== "ready") return <span className="text-xs text-muted">Not available</span>;
  return (
    <span className="flex items-center gap-1.5 text-xs text-muted">
      <span aria-hidden className={`size-2 rounded-full ${entry.error ? "bg-warn" : "bg-accent"}`} />
      {entry.error ? "Can't read" : "Connected"}
    </span>
  );
}

function PreferenceRows() {
  const reminders = useEventReminders();
  const invites = useInviteNotices();
  const agenda = useMenuBarAgenda();
  const agendaName = useMenuBarName();
  const agendaTime = useMenuBarTime();
  const { weekNumbers, secondZone } = useCalendarPrefs();
  // The zones with their offsets as they are when the page is built.
  const zones = useMemo(() => timeZoneOptions(Date.now()), []);
  return (
    <Card>
      <Row
        label="Event reminders"
        help="At each event's reminder, Quillpost notifies you and shows a card with the meeting's Join button. Switch it off if your calendar app reminds you already."
        control={<SettingSwitch label="Event reminders" checked={reminders} onChange={setEventReminders} />}
      />
      <Row
        label="New invitations"
        help="Quillpost notifies you about an invitation that appears in your calendar, unless its email is in your Inbox."
        control={<SettingSwitch label="New invitations" checked={invites} onChange={setInviteNotices} />}
      />
      <Row
        label="Next event in the menu bar"
        help="Today's next event shows beside Quillpost's menu bar icon. Click it to join the meeting, copy its link or see the rest of the day."
        control={<SettingSwitch label="Next event in the menu bar" checked={agenda} onChange={setMenuBarAgenda} />}
      />
      {agenda && (
        <Row
          indent
          label="Show event name"
          control={<SettingSwitch label="Show event name" checked={agendaName} onChange={setMenuBarName} />}
        />
      )}
      {agenda && agendaName && (
        <Row
          indent
          label="Show time"
          control={<SettingSwitch label="Show time" checked={agendaTime} onChange={setMenuBarTime} />}
        />
      )}
      <Row
        label="Week numbers"
        help="Shows the week of the year in the week view, its month and the day panel. Weeks start on Monday."
        control={<SettingSwitch label="Week numbers" checked={weekNumbers} onChange={setWeekNumbers} />}
      />
      <Row
        label="Second time zone"
        help="The week shows this zone's hours beside your own, for meetings with people elsewhere."
        control={
          <select
            aria-label="Second time zone"
            className="max-w-56 rounded-md border border-line bg-canvas px-1.5 py-1 text-sm text-ink outline-none focus:border-accent"
            value={secondZone ?? ""}
            onChange={(e) => setSecondZone(e.target.value === "" ? null : e.target.value)}
          >
            <option value="">None</option>
            {zones.map((z) => (
              <option key={z.id} value={z.id}>
                {z.label}
              </option>
            ))}
          </select>
        }
      />
    </Card>
  );
}

export interface CalendarSettingsProps {
  accounts: readonly AccountInfo[];
}

export function CalendarSettings({ accounts }: CalendarSettingsProps) {
  const [states, setStates] = useState<CalendarAccountState[] | null>(null);
  const [connecting, setConnecting] = useState<number | null>(null);
  const [error, setError] = useState<string | null>(null);
  const latest = useRef(0);
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  // Only the newest request's answer is shown, so a slow earlier one never
  // overwrites what a reload after a connection found.
  const load = () => {
    const request = ++latest.current;
    return sidecar.call<CalendarEventsResult>("calendar.events", { days: 7 }).then(
      (result) => {
        if (!live.current || request !== latest.current) return;
        setStates(result.accounts);
      },
      (e: unknown) => {
        if (!live.current || request !== latest.current) return;
        setError(message(e));
      },
    );
  };

  useEffect(() => {
    void load();
    // Read again only when accounts come or go.
  }, [accounts.length]);

  const connect = (entry: CalendarAccountState) => {
    setError(null);
    setConnecting(entry.accountId);
    sidecar
      .call("calendar.connect", { accountId: entry.accountId })
      .then(
        () => load(),
        (e: unknown) => {
          if (live.current) setError(message(e));
        },
      )
      .finally(() => {
        if (live.current) setConnecting(null);
      });
  };

  if (states === null) return <ErrorLine error={error} />;

  const rows = states.flatMap((entry) => {
    const account = accounts.find((a) => a.id === entry.accountId);
    return account ? [{ entry, account }] : [];
  });
  const targets = calendarImportTargets(states, accounts);
  return (
    <>
      <Card>
        {rows.map(({ entry, account }) => {
          const providerName = calendarProviderNames[entry.provider];
          return (
            <Row
              key={entry.accountId}
              label={account.name || accountLabel(account, accounts)}
              help={calendarAccountHelp(entry)}
              control={
                entry.state === "needs-access" ? (
                  <SmallButton disabled={connecting !== null} onClick={() => connect(entry)}>
                    {connecting === entry.accountId ? `Waiting for ${providerName ?? "the browser"}…` : "Connect"}
                  </SmallButton>
                ) : (
                  <AccountStatus entry={entry} />
                )
              }
            />
          );
        })}
        <ErrorLine error={error} />
      </Card>
      <PreferenceRows />
      <CalendarSubscriptions />
      {targets.length > 0 && <CalendarFileImport targets={targets} />}
    </>
  );
}
