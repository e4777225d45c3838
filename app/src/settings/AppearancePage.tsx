// The Appearance page: theme, colour scheme, the thread list's row flags and
// the rail's hover expansion. Every control writes its store at once; the
// stores apply the change to the whole window.
import { Radio, RadioGroup } from "@headlessui/react";
import { Monitor, Moon, Sun } from "lucide-react";
import { colourSchemes, setScheme, setTheme, useScheme, useThemeChoice, type ColourSchemeId, type ThemeChoice } from "../core/theme";
import { setRowPref, useRowPrefs, type RowPrefs } from "../mailbox/rowPrefs";
import { setRailHoverExpand, useRailHoverExpand } from "../mailbox/sidebar/railHoverExpand";
import { Card, Row, SegmentedChoice, SettingSwitch } from "./blocks";

const themeOptions = [
  { value: "light" as const, label: "Light", icon: <Sun size={13} aria-hidden /> },
  { value: "dark" as const, label: "Dark", icon: <Moon size={13} aria-hidden /> },
  { value: "system" as const, label: "System", icon: <Monitor size={13} aria-hidden /> },
];

export function ThemePicker({ value, onChange }: { value: ThemeChoice; onChange: (choice: ThemeChoice) => void }) {
  return <SegmentedChoice label="Theme" options={themeOptions} value={value} onChange={onChange} />;
}

export function SchemePicker() {
  const scheme = useScheme();
  return (
    <RadioGroup
      value={scheme}
      onChange={(id: ColourSchemeId) => setScheme(id)}
      aria-label="Color scheme"
      className="flex shrink-0 items-center gap-1.5"
    >
      {colourSchemes.map((s) => (
        <Radio
          key={s.id}
          value={s.id}
          title={s.label}
          aria-label={s.label}
          className="flex size-7 items-center justify-center rounded-full ring-2 ring-transparent outline-none hover:ring-line data-checked:ring-ink data-focus:outline-2 data-focus:outline-offset-1 data-focus:outline-accent"
        >
          <span aria-hidden className="flex size-5 items-center justify-center rounded-full" style={{ backgroundColor: s.rail }}>
            <span className="size-2 rounded-full" style={{ backgroundColor: s.dot }} />
          </span>
        </Radio>
      ))}
    </RadioGroup>
  );
}

const rowSwitches: { flag: keyof RowPrefs; label: string; help: string }[] = [
  {
    flag: "labels",
    label: "Show labels in the list",
    help: "The category and tag labels at the end of each row. Tags still show on a message you open.",
  },
  {
    flag: "account",
    label: "Show the account in the list",
    help: "Which of your accounts each message came to, shown while more than one is connected.",
  },
  { flag: "lines", label: "Show line separator", help: "A thin line under each email in the list." },
  {
    flag: "conversation",
    label: "Conversation view",
    help: "Shows each message in an email as a card and hides the earlier messages a reply quotes; ••• shows them again.",
  },
];

export function AppearancePage() {
  const theme = useThemeChoice();
  const rows = useRowPrefs();
  const hoverExpand = useRailHoverExpand();
  return (
    <Card>
      <Row
        label="Theme"
        help="System follows the macOS appearance and switches with it."
        control={<ThemePicker value={theme} onChange={setTheme} />}
      />
      <Row
        label="Color scheme"
        help="The color of the folder rail, the highlight on the open folder and on selected mail, and the tint of the greys."
        control={<SchemePicker />}
      />
      {rowSwitches.map(({ flag, label, help }) => (
        <Row
          key={flag}
          label={label}
          help={help}
          control={<SettingSwitch checked={rows[flag]} onChange={(on) => setRowPref(flag, on)} label={label} />}
        />
      ))}
      <Row
        label="Expand minimized folders on hover"
        help="With the folders shown as icons or hidden, resting the pointer on them (or on the window's left edge) slides the full list over the mail until the pointer leaves."
        control={
          <SettingSwitch checked={hoverExpand} onChange={setRailHoverExpand} label="Expand minimized folders on hover" />
        }
      />
    </Card>
  );
}
