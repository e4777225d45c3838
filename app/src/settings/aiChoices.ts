// What the AI card says about each feature and each provider's key.
import { platformKeys } from "../core/keymap";
import type { AiSwitches } from "./aiFeatures";

export interface AiProviderEntry {
  id: string;
  name: string;
  hasKey: boolean;
}

export interface AiStatus {
  configured: boolean;
  chosen: boolean;
  provider?: string;
  model?: string;
  baseUrl?: string;
  features: AiSwitches;
  enabled: AiSwitches;
  providers: AiProviderEntry[];
  secretStore?: string;
}

export type AiFeature = keyof AiSwitches;

// Who receives the data: the provider's name, "your server", or "the provider".
export function aiRecipient(providerId: string, name: string | undefined): string {
  if (providerId === "custom") return "your server";
  return name || "the provider";
}

export function aiFeatureChoices(recipient: string): { id: AiFeature; label: string; help: string }[] {
  return [
    {
      id: "sort",
      label: "Sort new mail into views",
      help: `After each fetch, the sender, subject and preview of new mail go to ${recipient}.`,
    },
    {
      id: "ask",
      label: `Ask in search (${platformKeys("⌘F")})`,
      help: `You describe what you want; your words go to ${recipient}, which writes the search.`,
    },
    {
      id: "rules",
      label: "Describe rules",
      help: `In Settings > Rules, your description goes to ${recipient}, which fills in the rule.`,
    },
    {
      id: "translate",
      label: "Translate emails",
      help: `A Translate button on each email. Its text goes to ${recipient} only when you click it.`,
    },
  ];
}

export interface AiKeyHelp {
  url: string;
  host: string;
  steps: string;
}

const consoleSteps = "open API keys, create a key and paste it here.";

export const aiKeyHelp: Readonly<Record<string, AiKeyHelp>> = {
  anthropic: { url: "https://console.anthropic.com/settings/keys", host: "console.anthropic.com", steps: consoleSteps },
  openai: { url: "https://platform.openai.com/api-keys", host: "platform.openai.com", steps: consoleSteps },
  xai: { url: "https://console.x.ai", host: "console.x.ai", steps: consoleSteps },
  gemini: {
    url: "https://aistudio.google.com/apikey",
    host: "aistudio.google.com",
    steps: "with your Google account, choose Get API key, create one and paste it here.",
  },
};

export const localServerUrl = "http://localhost:11434/v1";

export const refusedPhrase = " did not accept this key.";
export const storedRefusedPhrase = " no longer accepts the stored key. Replace it with a new one.";

// A refusal of the stored key asks for a new one; one of a typed key stays as it is.
export function modelsErrorText(message: string, keySent: boolean): string {
  return keySent ? message : message.replace(refusedPhrase, storedRefusedPhrase);
}

export function nothingToSave(
  status: AiStatus | null,
  provider: string,
  model: string,
  typedKey: string,
  choices: AiSwitches,
): boolean {
  if (!status?.configured || status.provider !== provider || status.model !== model || typedKey !== "") return false;
  return (Object.keys(choices) as AiFeature[]).every((f) => choices[f] === status.features[f]);
}
