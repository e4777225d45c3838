// Every shared widget of the core on one page, in the current theme and
// scheme. The browser tests take their screenshots here.
import { lazy, Suspense, useEffect, useState, type ReactNode } from "react";
import { Archive, Inbox, Mail, PenSquare, Search, Settings, Star, Tag } from "lucide-react";
import { colourSchemes, setScheme, setTheme, useResolvedTheme, useScheme, useThemeChoice } from "../core/theme";
import { ContextMenu, type ContextMenuItem } from "../core/ContextMenu";
import { ColumnResizer } from "../core/ColumnResizer";
import { FullWindowPage, type SidebarMode } from "../core/FullWindowPage";
import { KeyCapRow, ShortcutBindings } from "../core/KeyCaps";
import { bindingsFor, shortcutHint } from "../core/keymap";
import { Overlay } from "../core/Overlay";
import { PromptDialog, type PromptConfig } from "../core/PromptDialog";
import { WindowControls } from "../core/WindowControls";
import { dragRegion } from "../core/dragRegion";
import type { PaletteCommand } from "../core/palette";
import { EventBlocksSample, EventFieldsSample, InvitationCardsSample } from "./calendarSamples";
import { ProseSample, TimeButtonsSample } from "./samples";

const CommandPalette = lazy(() => import("../core/CommandPalette"));
const Shortcuts = lazy(() => import("../core/Shortcuts"));

function Section({ title, children, wide = false }: { title: string; children: ReactNode; wide?: boolean }) {
  return (
    <section
      aria-label={title}
      className={`rounded-xl border border-line bg-surface p-5 ${wide ? "lg:col-span-2" : ""}`}
    >
      <h2 className="mb-4 text-micro font-semibold tracking-wider text-muted uppercase">{title}</h2>
      {children}
    </section>
  );
}

function Button({ children, onClick, primary = false }: { children: ReactNode; onClick?: () => void; primary?: boolean }) {
  return (
    <button
      type="button"
      onClick={onClick}
      className={`rounded-md px-3 py-1.5 text-[13px] font-medium transition-colors ${
        primary ? "bg-accent text-accent-ink hover:opacity-90" : "bg-elevated text-ink hover:bg-hover"
      }`}
    >
      {children}
    </button>
  );
}

const tokenNames = [
  "canvas",
  "surface",
  "elevated",
  "hover",
  "selected",
  "line",
  "ink",
  "muted",
  "accent",
  "accent-ink",
  "danger",
  "warn",
  "rail-active",
  "mine-surface",
];

function TokenSwatches() {
  return (
    <div className="grid grid-cols-7 gap-3">
      {tokenNames.map((name) => (
        <div key={name} className="flex flex-col items-center gap-1.5">
          <div className="h-10 w-full rounded-md border border-line" style={{ background: `var(--${name})` }} />
          <span className="text-micro text-muted">{name}</span>
        </div>
      ))}
    </div>
  );
}

function ThemeBar() {
  const choice = useThemeChoice();
  const resolved = useResolvedTheme();
  const scheme = useScheme();
  return (
    <div className="flex flex-wrap items-center gap-6">
      <div className="flex rounded-lg bg-elevated p-0.5" role="radiogroup" aria-label="Theme">
        {(["light", "dark", "system"] as const).map((option) => (
          <button
            key={option}
            type="button"
            role="radio"
            aria-checked={choice === option}
            onClick={() => setTheme(option)}
            className={`rounded-md px-3 py-1 text-[13px] capitalize ${
              choice === option ? "bg-surface text-ink shadow-sm" : "text-muted hover:text-ink"
            }`}
          >
            {option}
          </button>
        ))}
      </div>
      <div className="flex items-center gap-2" role="radiogroup" aria-label="Colour scheme">
        {colourSchemes.map((s) => (
          <button
            key={s.id}
            type="button"
            role="radio"
            aria-checked={scheme === s.id}
            title={s.label}
            onClick={() => setScheme(s.id)}
            className={`flex size-7 items-center justify-center rounded-full border-2 ${
              scheme === s.id ? "border-accent" : "border-transparent"
            }`}
            style={{ background: s.rail }}
          >
            <span className="size-3 rounded-full" style={{ background: s.dot }} />
          </button>
        ))}
      </div>
      <span className="text-[12px] text-muted">resolved: {resolved}</span>
    </div>
  );
}

function Fields() {
  return (
    <div className="grid grid-cols-2 gap-3">
      <label className="flex flex-col gap-1 text-xs text-muted">
        Name
        <input className="field px-2.5 py-1.5 text-sm" placeholder="Ann Example" />
      </label>
      <label className="flex flex-col gap-1 text-xs text-muted">
        Signature
        <select className="field py-1.5 pl-2.5 text-sm" defaultValue="work">
          <option value="work">Work</option>
          <option value="home">Home</option>
        </select>
      </label>
      <label className="col-span-2 flex flex-col gap-1 text-xs text-muted">
        Notes
        <textarea className="field h-16 resize-none px-2.5 py-1.5 text-sm" defaultValue="Text areas share the look." />
      </label>
      <label className="flex flex-col gap-1 text-xs text-muted">
        Focused
        <input className="field px-2.5 py-1.5 text-sm" defaultValue="has the accent border" data-gallery-focus="" />
      </label>
      <label className="flex flex-col gap-1 text-xs text-muted">
        Disabled
        <input className="field px-2.5 py-1.5 text-sm" defaultValue="cannot change" disabled />
      </label>
    </div>
  );
}

function Tooltips() {
  const icon = "flex size-8 items-center justify-center rounded-md text-muted hover:bg-hover hover:text-ink";
  return (
    <div className="flex flex-wrap items-center gap-2">
      <button type="button" className={icon} title={`Compose (${shortcutHint("compose")})`} data-gallery-tip="">
        <PenSquare size={16} aria-hidden="true" />
      </button>
      <button type="button" className={icon} title={`Archive (${shortcutHint("archive")})`}>
        <Archive size={16} aria-hidden="true" />
      </button>
      <button type="button" className={icon} title={`Search mail (${shortcutHint("search")})`}>
        <Search size={16} aria-hidden="true" />
      </button>
      <button type="button" className="rounded-md px-2 py-1 text-[13px] text-muted hover:bg-hover" title="Reply (to all)">
        Reply
      </button>
      <span
        className="w-28 rounded-md bg-elevated px-2 py-1 text-[13px] text-ink"
        data-tip="A label far too long for its place"
        data-tip-cut=""
      >
        <span className="block truncate">A label far too long for its place</span>
      </span>
      <span className="rounded-md bg-elevated px-2 py-1 text-[13px] text-ink" data-tip="Fits" data-tip-cut="">
        <span className="block truncate">Fits</span>
      </span>
      <span className="rounded-md bg-elevated px-2 py-1 text-[13px] text-ink" data-tip="Shown to the right" data-tip-side="right">
        Right
      </span>
    </div>
  );
}

function KeyCaps() {
  return (
    <div className="flex flex-col gap-2.5 text-[13px] text-ink">
      {[
        ["Next message", <ShortcutBindings key="next" bindings={bindingsFor("next")} />],
        ["Get new mail and events", <ShortcutBindings key="refresh" bindings={bindingsFor("refresh")} />],
        ["Delete (to Trash)", <ShortcutBindings key="trash" bindings={bindingsFor("trash")} />],
        ["A shortcut without keys", <ShortcutBindings key="none" bindings={[]} />],
        ["Next or previous inbox filter", <KeyCapRow key="tab" keys={["Tab", "Shift+Tab"]} />],
      ].map(([label, caps]) => (
        <div key={label as string} className="flex items-center justify-between gap-4">
          <span>{label}</span>
          {caps}
        </div>
      ))}
    </div>
  );
}

function Rows() {
  const rows = [
    { from: "Ann Example", subject: "Quarterly planning", selected: false },
    { from: "Ravi Kumar", subject: "Re: Room booking", selected: true },
    { from: "Billing", subject: "Your invoice for May", selected: true },
    { from: "Lena Park", subject: "Photos from the trip", selected: false },
  ];
  return (
    <div className="-mx-2 flex flex-col">
      {rows.map((row) => (
        <div
          key={row.subject}
          className={`row-lined flex items-center gap-3 rounded-md px-3 py-2.5 text-[13px] hover:bg-hover ${
            row.selected ? "bg-selected" : ""
          }`}
        >
          <span className="w-28 shrink-0 truncate font-medium text-ink">{row.from}</span>
          <span className="truncate text-muted">{row.subject}</span>
        </div>
      ))}
    </div>
  );
}

function Strip({ fade }: { fade: string }) {
  const chips = ["Inbox", "Important", "Receipts", "Travel", "Newsletters", "Team", "Family", "Later", "Archive"];
  return (
    <div className="flex items-center gap-3">
      <span className="w-12 shrink-0 text-micro text-muted">{fade || "none"}</span>
      <div className="edge-fade flex gap-1.5 overflow-x-auto" data-fade={fade}>
        {chips.map((chip) => (
          <span key={chip} className="shrink-0 rounded-full bg-elevated px-2.5 py-1 text-[12px] text-ink">
            {chip}
          </span>
        ))}
      </div>
    </div>
  );
}

const menuItems: ContextMenuItem[] = [
  { label: "Archive", onClick: () => {} },
  { label: "Mark as unread", onClick: () => {}, divider: true },
  {
    label: "Move to",
    children: ["Inbox", "Receipts", "Travel", "Team"].map((label) => ({ label, onClick: () => {} })),
  },
  { label: "Categorize", children: [] },
  { label: "Forward as an attachment to the whole team", onClick: () => {} },
  { label: "Delete", onClick: () => {} },
];

function Menus() {
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  return (
    <>
      <div
        data-gallery-menu-area=""
        className="flex h-28 items-center justify-center rounded-lg border border-dashed border-line text-[13px] text-muted"
        onContextMenu={(event) => {
          event.preventDefault();
          setMenu({ x: event.clientX, y: event.clientY });
        }}
      >
        Right-click here
      </div>
      {menu && <ContextMenu x={menu.x} y={menu.y} items={menuItems} onClose={() => setMenu(null)} />}
    </>
  );
}

function Resizer() {
  const [width, setWidth] = useState(160);
  return (
    <div className="flex h-28 overflow-hidden rounded-lg border border-line">
      <div className="shrink-0 bg-elevated p-3 text-[12px] text-muted" style={{ width }}>
        {Math.round(width)} px
      </div>
      <ColumnResizer onResize={(dx) => setWidth((w) => Math.max(80, Math.min(360, w + dx)))} />
      <div className="flex-1 p-3 text-[12px] text-muted">Drag the boundary</div>
    </div>
  );
}

const paletteCommands: PaletteCommand[] = [
  { id: "compose", section: "Email", label: "New message", hint: shortcutHint("compose"), run: () => {} },
  { id: "reply", section: "Email", label: "Reply", hint: shortcutHint("reply"), run: () => {} },
  { id: "archive", section: "Email", label: "Archive", hint: shortcutHint("archive"), run: () => {} },
  { id: "inbox", section: "Go to", label: "Inbox", keywords: "mail", run: () => {} },
  { id: "starred", section: "Go to", label: "Starred", run: () => {} },
  { id: "week", section: "Go to", label: "Open my week", hint: shortcutHint("weekView"), run: () => {} },
  { id: "theme", section: "Look", label: "Toggle light and dark", keywords: "theme", run: () => {} },
  { id: "settings", section: "Look", label: "Open Settings", hint: shortcutHint("settings"), run: () => {} },
];

type DialogName = "palette" | "shortcuts" | "overlay" | null;

function Dialogs() {
  const [open, setOpen] = useState<DialogName>(null);
  const [prompt, setPrompt] = useState<PromptConfig | null>(null);
  const [answer, setAnswer] = useState("");
  const close = () => setOpen(null);
  return (
    <div className="flex flex-col gap-3">
      <div className="flex flex-wrap gap-2">
        <Button onClick={() => setOpen("palette")}>Command palette</Button>
        <Button onClick={() => setOpen("shortcuts")}>Keyboard shortcuts</Button>
        <Button onClick={() => setOpen("overlay")}>Plain overlay</Button>
        <Button
          onClick={() =>
            setPrompt({
              title: "New tag",
              input: { placeholder: "Tag name", suggestions: ["Work", "Family", "Travel"] },
              confirmLabel: "Add",
              onConfirm: (value) => setAnswer(`Added “${value}”`),
            })
          }
        >
          New tag
        </Button>
        <Button
          onClick={() =>
            setPrompt({
              title: "Edit link",
              extra: { label: "Text", initialValue: "the docs", focus: true },
              input: { label: "Address", initialValue: "https://example.com/docs" },
              confirmLabel: "Apply",
              onConfirm: (value, text) => setAnswer(`Linked “${text}” to ${value}`),
            })
          }
        >
          Edit link
        </Button>
        <Button
          onClick={() =>
            setPrompt({
              title: "Delete the view “Receipts”?",
              description: "The view goes away; the messages in it stay where they are.",
              confirmLabel: "Delete",
              danger: true,
              onConfirm: () => setAnswer("Deleted"),
            })
          }
        >
          Delete confirmation
        </Button>
      </div>
      <p className="min-h-5 text-[12px] text-muted" role="status">
        {answer}
      </p>
      <Suspense fallback={null}>
        {open === "palette" && (
          <CommandPalette commands={paletteCommands} onClose={close} onSearch={(q) => setAnswer(`Searched for ${q}`)} />
        )}
        {open === "shortcuts" && <Shortcuts onClose={close} />}
      </Suspense>
      {open === "overlay" && (
        <Overlay onClose={close} label="Sample dialog" panelClassName="w-full max-w-sm rounded-xl border border-line bg-elevated p-5 shadow-2xl">
          <h3 className="text-[15px] font-semibold text-ink">Sample dialog</h3>
          <p className="mt-1 text-[13px] text-muted">Tab stays inside; Escape closes.</p>
          <input className="field mt-4 w-full px-2.5 py-1.5 text-sm" aria-label="First field" data-autofocus="" />
          <div className="mt-4 flex justify-end gap-2">
            <Button onClick={close}>Cancel</Button>
            <Button primary onClick={close}>
              Save
            </Button>
          </div>
        </Overlay>
      )}
      {prompt && <PromptDialog config={prompt} onClose={() => setPrompt(null)} />}
    </div>
  );
}

function SidebarNav({ onPick }: { onPick: (label: string) => void }) {
  const entries = [
    ["General", Settings],
    ["Accounts", Mail],
    ["Inbox", Inbox],
    ["Starred", Star],
    ["Tags", Tag],
  ] as const;
  return (
    <nav className="flex flex-col gap-0.5 pt-1">
      {entries.map(([label, Icon]) => (
        <button
          key={label}
          type="button"
          className="flex items-center gap-2.5 rounded-md px-2.5 py-1.5 text-left text-[13px] text-ink hover:bg-hover"
          onClick={() => onPick(label)}
        >
          <Icon size={15} className="text-muted" aria-hidden="true" />
          {label}
        </button>
      ))}
    </nav>
  );
}

function PageDemo({ mode, onClose }: { mode: SidebarMode; onClose: () => void }) {
  const [width, setWidth] = useState(224);
  const [details, setDetails] = useState<string | null>("General");
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);
  return (
    <FullWindowPage
      title="Settings"
      onClose={onClose}
      sidebar={<SidebarNav onPick={setDetails} />}
      sidebarIcons={
        <div className="flex flex-col items-center gap-1 pt-1">
          {[Settings, Mail, Inbox, Star, Tag].map((Icon, i) => (
            <span key={i} className="flex size-8 items-center justify-center rounded-md text-muted">
              <Icon size={16} aria-hidden="true" />
            </span>
          ))}
        </div>
      }
      sidebarFooter={<div className="border-t border-line px-3 py-3 text-[12px] text-muted">Quillpost 0.5.0</div>}
      sidebarMode={mode}
      hoverExpand={mode !== "full"}
      sidebarWidth={width}
      onResizeSidebar={(dx) => setWidth((w) => Math.max(180, Math.min(360, w + dx)))}
      headerCenter={
        <input className="field w-full px-2.5 py-1.5 text-sm" placeholder="Search settings" aria-label="Search settings" />
      }
      right={
        details && (
          <div className="text-[13px] text-ink">
            <h3 className="text-[15px] font-semibold">{details}</h3>
            <p className="mt-2 text-muted">Details of the chosen entry sit in this panel.</p>
            <button type="button" className="mt-3 text-[12px] text-muted underline hover:text-ink" onClick={() => setDetails(null)}>
              Hide details
            </button>
          </div>
        )
      }
    >
      <div className="mx-auto flex max-w-2xl flex-col gap-4 px-8 py-6">
        {Array.from({ length: 8 }, (_, i) => (
          <div key={i} className="rounded-xl border border-line bg-surface p-4">
            <div className="text-[14px] font-medium text-ink">Setting group {i + 1}</div>
            <div className="mt-1 text-[13px] text-muted">Some explanation of what these options do.</div>
          </div>
        ))}
      </div>
    </FullWindowPage>
  );
}

function Pages() {
  const [mode, setMode] = useState<SidebarMode | null>(null);
  const [controls, setControls] = useState(false);
  useEffect(() => {
    const root = document.documentElement;
    if (controls) root.setAttribute("data-titlebar", "controls");
    else root.removeAttribute("data-titlebar");
  }, [controls]);
  return (
    <div className="flex flex-col gap-3">
      <div className="flex flex-wrap gap-2">
        <Button onClick={() => setMode("full")}>Page with sidebar</Button>
        <Button onClick={() => setMode("icons")}>Page with icon rail</Button>
        <Button onClick={() => setMode("hidden")}>Page with hidden sidebar</Button>
        <Button onClick={() => setControls((on) => !on)}>{controls ? "Hide window controls" : "Show window controls"}</Button>
      </div>
      <div
        {...dragRegion}
        className="app-titlebar app-titlebar-end flex h-10 items-center rounded-lg border border-line bg-canvas px-3 text-[12px] text-muted"
      >
        A title bar: a drag region with room kept for the window buttons
      </div>
      {mode && <PageDemo mode={mode} onClose={() => setMode(null)} />}
      {controls && <WindowControls />}
    </div>
  );
}

export function Gallery() {
  return (
    <div className="min-h-full bg-canvas text-ink">
      <div className="mx-auto flex max-w-6xl flex-col gap-5 px-8 py-8">
        <header className="flex flex-wrap items-end justify-between gap-4">
          <div>
            <h1 className="text-[20px] font-semibold">Widget gallery</h1>
            <p className="text-[13px] text-muted">The shared widgets of the core, in the current theme and scheme.</p>
          </div>
          <ThemeBar />
        </header>
        <div className="grid gap-5 lg:grid-cols-2">
          <Section title="Tokens" wide>
            <TokenSwatches />
          </Section>
          <Section title="Fields">
            <Fields />
          </Section>
          <Section title="Key caps">
            <KeyCaps />
          </Section>
          <Section title="Tooltips">
            <Tooltips />
          </Section>
          <Section title="Edge fade">
            <div className="flex flex-col gap-2.5">
              <Strip fade="both" />
              <Strip fade="end" />
              <Strip fade="" />
            </div>
          </Section>
          <Section title="List rows">
            <Rows />
          </Section>
          <Section title="Context menu">
            <Menus />
          </Section>
          <Section title="Dialogs" wide>
            <Dialogs />
          </Section>
          <Section title="Formatted text">
            <ProseSample />
          </Section>
          <Section title="Time buttons">
            <TimeButtonsSample selected />
          </Section>
          <Section title="Event fields">
            <EventFieldsSample />
          </Section>
          <Section title="Invitation cards">
            <InvitationCardsSample />
          </Section>
          <Section title="Event blocks">
            <EventBlocksSample />
          </Section>
          <Section title="Column resizer">
            <Resizer />
          </Section>
          <Section title="Pages and window chrome">
            <Pages />
          </Section>
          <Section title="Folder rail" wide>
            <div className="rail flex w-56 flex-col gap-0.5 rounded-lg border border-line p-2">
              {["Inbox", "Starred", "Sent"].map((label, i) => (
                <div
                  key={label}
                  className={`rounded-md px-2.5 py-1.5 text-[13px] ${i === 0 ? "bg-rail-active text-rail-active-ink" : "text-ink hover:bg-hover"}`}
                >
                  {label}
                </div>
              ))}
            </div>
          </Section>
        </div>
      </div>
    </div>
  );
}
