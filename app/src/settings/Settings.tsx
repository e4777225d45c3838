// Settings: the full-window page of vertical tabs, one page of cards shown at
// a time. Only the selected page is built, so each page reads what it shows
// afresh whenever it is chosen; nothing is kept once Settings close.
import { useEffect, useRef, useState } from "react";
import { Tab, TabGroup, TabList, TabPanel, TabPanels } from "@headlessui/react";
import { FullWindowPage } from "../core/FullWindowPage";
import { PromptDialog, type PromptConfig } from "../core/PromptDialog";
import type { AccountInfo } from "../core/sidecar";
import { useRelayAvailable } from "../reader/relay";
import type { AiSwitches } from "./aiFeatures";
import { AccountsPage } from "./AccountsPage";
import { AiPage } from "./AiPage";
import { AppearancePage } from "./AppearancePage";
import { CalendarSettings } from "./CalendarSettings";
import { SectionHeading } from "./blocks";
import { GeneralPage } from "./GeneralPage";
import { NotificationSettings } from "./NotificationSettings";
import { PrivacyPage } from "./PrivacyPage";
import { RulesPage } from "./RulesPage";
import { SignatureSettings } from "./SignatureSettings";
import { ShortcutSettings } from "./ShortcutSettings";
import { initialPageIndex, settingsPageIndex, settingsPages, type SettingsPageId } from "./settingsPages";

export { Card, Row, SmallButton } from "./blocks";
export { ThemePicker, SchemePicker } from "./AppearancePage";
export { StartAtLoginRow, PresenceRow, UpdateRow } from "./GeneralPage";

export interface AiKeyStatus {
  configured: boolean;
  enabled: AiSwitches;
}

export interface SettingsCategory {
  id: string;
  label: string;
}

export interface SettingsProps {
  accounts: readonly AccountInfo[];
  // A Google sign-in started from the Add account button is running.
  addingAccount: boolean;
  onAddAccount: () => void;
  onReconnect: () => void;
  onClose: () => void;
  // The page to show; a new known id selects it, also while open.
  page?: string | null;
  onAccountRemoved: () => void;
  onAccountChanged: () => void;
  folders: readonly string[];
  categories: readonly SettingsCategory[];
  onRulesRan: () => void;
  onAiKeyChanged: (status: AiKeyStatus) => void;
}

interface PageContext {
  accounts: readonly AccountInfo[];
  relayAvailable: boolean;
  props: SettingsProps;
  onPrompt: (config: PromptConfig) => void;
}

function pageContent(id: SettingsPageId, context: PageContext) {
  switch (id) {
    case "general":
      return <GeneralPage />;
    case "appearance":
      return <AppearancePage />;
    case "notifications":
      return <NotificationSettings accounts={context.accounts} />;
    case "privacy":
      return <PrivacyPage relayAvailable={context.relayAvailable} />;
    case "shortcuts":
      return <ShortcutSettings />;
    case "signatures":
      return <SignatureSettings accounts={context.accounts} onAccountChanged={context.props.onAccountChanged} />;
    case "calendar":
      return <CalendarSettings accounts={context.accounts} />;
    case "rules":
      return (
        <RulesPage
          folders={context.props.folders}
          categories={context.props.categories}
          onRulesRan={context.props.onRulesRan}
        />
      );
    case "ai":
      return <AiPage onAiKeyChanged={context.props.onAiKeyChanged} />;
    case "accounts":
      return (
        <AccountsPage
          accounts={context.accounts}
          addingAccount={context.props.addingAccount}
          onAddAccount={context.props.onAddAccount}
          onReconnect={context.props.onReconnect}
          onAccountRemoved={context.props.onAccountRemoved}
          onAccountChanged={context.props.onAccountChanged}
          onPrompt={context.onPrompt}
        />
      );
    default:
      // The calendar page comes with its own work.
      return null;
  }
}

export default function Settings(props: SettingsProps) {
  const { accounts, onClose, page } = props;
  const [selected, setSelected] = useState(() => initialPageIndex(page));
  const [prompt, setPrompt] = useState<PromptConfig | null>(null);
  const scroller = useRef<HTMLDivElement>(null);
  // Watched for as long as Settings are open, whatever page is shown.
  const relayAvailable = useRelayAvailable();

  // Only a change of the asked-for page moves the selection: the same value
  // again leaves the tab the user chose since.
  useEffect(() => {
    const index = settingsPageIndex(page);
    if (index >= 0) setSelected(index);
  }, [page]);

  const choose = (index: number) => {
    setSelected(index);
    if (scroller.current) scroller.current.scrollTop = 0;
  };

  const context: PageContext = { accounts, relayAvailable, props, onPrompt: setPrompt };
  return (
    <TabGroup vertical selectedIndex={selected} onChange={choose}>
      <FullWindowPage
        title="Settings"
        onClose={onClose}
        scroller={scroller}
        sidebar={
          <nav aria-label="Settings sections">
            <TabList className="flex flex-col gap-0.5 pt-1">
              {settingsPages.map((p) => (
                <Tab
                  key={p.id}
                  className="rounded-md px-2.5 py-1.5 text-left text-sm text-muted outline-none hover:bg-hover hover:text-ink data-focus:outline-2 data-focus:outline-accent data-selected:bg-selected data-selected:text-ink"
                >
                  {p.title}
                </Tab>
              ))}
            </TabList>
          </nav>
        }
      >
        <TabPanels className="mx-auto max-w-[720px] px-5 pt-4 pb-24 min-[800px]:px-12">
          {settingsPages.map((p) => (
            <TabPanel key={p.id} className="outline-none">
              {p.id !== "shortcuts" && <SectionHeading id={p.id}>{p.title}</SectionHeading>}
              {pageContent(p.id, context)}
            </TabPanel>
          ))}
        </TabPanels>
      </FullWindowPage>
      {prompt && <PromptDialog config={prompt} onClose={() => setPrompt(null)} />}
    </TabGroup>
  );
}
