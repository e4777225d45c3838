// The General page: start at login, where the program shows itself, marking
// archived mail read, spell checking, and the version with its updates. Each
// row reads its value when built and writes every change at once.
import { useEffect, useRef, useState } from "react";
import { RefreshCw } from "lucide-react";
import { useSpellCheck, setSpellCheck } from "../calendar/pickTime";
import { isMac } from "../core/keymap";
import { errorText, inDesktopShell } from "../core/shell";
import { Card, ErrorLine, Row, SegmentedChoice, SettingSwitch, SmallButton, smallButtonClass } from "./blocks";
import {
  getPresence,
  loginItemEnabled,
  mailSettings,
  setLoginItem,
  setMailSettings,
  setPresence,
  type PresenceMode,
} from "./settingsApi";
import { checkForUpdate, restartToUpdate, useUpdateStatus, type UpdateStatus } from "./update";
import { updateAction, updateBusy, updateStateText } from "./updateText";
import { openWhatsNew } from "./whatsNew";

// Keeps an answer from landing in a row that is gone.
function useLive() {
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);
  return live;
}

export function StartAtLoginRow() {
  const shell = inDesktopShell();
  const live = useLive();
  // null: not known, shown as off.
  const [on, setOn] = useState<boolean | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    if (!shell) return;
    loginItemEnabled().then(
      (state) => live.current && setOn(state === true),
      () => {},
    );
  }, [shell, live]);
  const change = (value: boolean) => {
    setError(null);
    setLoginItem(value).then(
      (state) => live.current && setOn(state === true),
      (err: unknown) => live.current && setError(`macOS did not take the change: ${errorText(err)}`),
    );
  };
  return (
    <>
      <Row
        label="Start at login"
        help={shell ? "Opens hidden at login and starts fetching." : "Only the installed Quillpost app can open at login."}
        control={shell ? <SettingSwitch checked={on === true} onChange={change} label="Start at login" /> : undefined}
      />
      <ErrorLine error={error} />
    </>
  );
}

const presenceOptions: { value: PresenceMode; label: string }[] = [
  { value: "dock", label: "Dock" },
  { value: "menubar", label: "Menu bar" },
  { value: "both", label: "Both" },
];

function PresenceChoice() {
  const live = useLive();
  const [mode, setMode] = useState<PresenceMode | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    getPresence().then(
      (answer) => live.current && setMode(answer),
      () => {},
    );
  }, [live]);
  const choose = (show: PresenceMode) => {
    setError(null);
    setPresence(show).then(
      (answer) => live.current && setMode(answer),
      (err: unknown) => live.current && setError(`Could not move Quillpost: ${errorText(err)}`),
    );
  };
  return (
    <>
      <Row
        label="Show Quillpost in"
        help={
          mode === "menubar"
            ? "Without a Dock icon, Cmd-Tab skips Quillpost. The menu bar icon opens or quits it."
            : "Dock, or a menu bar icon with a dot for unread mail."
        }
        control={<SegmentedChoice label="Show Quillpost in" options={presenceOptions} value={mode} onChange={choose} />}
      />
      <ErrorLine error={error} />
    </>
  );
}

// Only a Mac has a Dock to leave; elsewhere the row is absent.
export function PresenceRow() {
  if (!inDesktopShell() || !isMac) return null;
  return <PresenceChoice />;
}

export function MarkReadOnArchiveRow() {
  const live = useLive();
  const [value, setValue] = useState<boolean | null>(null);
  const [error, setError] = useState<string | null>(null);
  // Only the answer to the latest change may set the switch.
  const latest = useRef(0);
  useEffect(() => {
    mailSettings().then(
      (settings) => live.current && setValue(settings.readOnArchive === true),
      () => live.current && setValue(false),
    );
  }, [live]);
  const change = (next: boolean) => {
    const before = value ?? false;
    const request = ++latest.current;
    setError(null);
    setValue(next);
    setMailSettings({ readOnArchive: next }).then(
      (settings) => {
        if (live.current && request === latest.current) setValue(settings.readOnArchive === true);
      },
      (err: unknown) => {
        if (!live.current || request !== latest.current) return;
        setValue(before);
        setError(`The setting was not saved: ${errorText(err)}`);
      },
    );
  };
  return (
    <>
      <Row
        label="Mark as read when archived"
        help="Archived mail turns read on the server too, so your other mail apps stop counting it as unread."
        control={
          value === null ? undefined : (
            <SettingSwitch checked={value} onChange={change} label="Mark as read when archived" />
          )
        }
      />
      <ErrorLine error={error} />
    </>
  );
}

export function SpellCheckRow() {
  const on = useSpellCheck();
  return (
    <Row
      label="Check spelling while typing"
      help="Your system's spell checker underlines misspelt words as you write. Right-click one for suggestions."
      control={<SettingSwitch checked={on} onChange={setSpellCheck} label="Check spelling while typing" />}
    />
  );
}

function WhatsNewButton() {
  return (
    <button type="button" className="shrink-0 text-xs text-accent hover:underline" onClick={openWhatsNew}>
      What's new
    </button>
  );
}

function UpdateControl({ status }: { status: UpdateStatus }) {
  switch (updateAction(status)) {
    case "restart":
      return <SmallButton onClick={() => void restartToUpdate().catch(() => {})}>Restart</SmallButton>;
    case "download":
      // Inside the shell the navigation guard hands the address to the system's browser.
      return (
        <a className={smallButtonClass} href={status.downloadUrl ?? undefined} target="_blank" rel="noreferrer">
          Download
        </a>
      );
    case "check": {
      const busy = updateBusy(status);
      // The new status arrives as an "update-status" event; the answer is not read.
      return (
        <SmallButton disabled={busy} onClick={() => void checkForUpdate().catch(() => {})}>
          <RefreshCw size={12} aria-hidden className={busy ? "animate-spin" : ""} />
          Check for updates
        </SmallButton>
      );
    }
    default:
      return null;
  }
}

export function UpdateRow() {
  const status = useUpdateStatus();
  if (!status) {
    return (
      <Row
        label="Version"
        help="The installed app shows its version and checks for updates."
        control={<WhatsNewButton />}
      />
    );
  }
  return (
    <Row
      label={`Quillpost ${status.current ?? ""}`}
      help={updateStateText(status)}
      control={
        <>
          <WhatsNewButton />
          <UpdateControl status={status} />
        </>
      }
    />
  );
}

export function GeneralPage() {
  return (
    <Card>
      <StartAtLoginRow />
      <PresenceRow />
      <MarkReadOnArchiveRow />
      <SpellCheckRow />
      <UpdateRow />
    </Card>
  );
}
