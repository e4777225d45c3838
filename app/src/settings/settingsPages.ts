// The pages of Settings in their order, and which one a host's request selects.

export type SettingsPageId =
  | "general"
  | "appearance"
  | "notifications"
  | "privacy"
  | "accounts"
  | "signatures"
  | "calendar"
  | "ai"
  | "rules"
  | "shortcuts";

export interface SettingsPage {
  id: SettingsPageId;
  title: string;
}

export const settingsPages: readonly SettingsPage[] = [
  { id: "general", title: "General" },
  { id: "appearance", title: "Appearance" },
  { id: "notifications", title: "Notifications" },
  { id: "privacy", title: "Privacy" },
  { id: "accounts", title: "Accounts" },
  { id: "signatures", title: "Signatures" },
  { id: "calendar", title: "Calendar" },
  { id: "ai", title: "AI" },
  { id: "rules", title: "Rules" },
  { id: "shortcuts", title: "Shortcuts" },
];

export const accountProviderNames: Readonly<Record<string, string>> = {
  gmail: "Gmail",
  icloud: "iCloud",
  outlook: "Outlook",
  imap: "Other mail (IMAP)",
};

// The position of a page id, or -1 when it names no page (absent included).
export function settingsPageIndex(page: string | null | undefined): number {
  if (!page) return -1;
  return settingsPages.findIndex((p) => p.id === page);
}

export function isSettingsPageId(page: unknown): page is SettingsPageId {
  return typeof page === "string" && settingsPageIndex(page) >= 0;
}

// The page shown when Settings opens: the one asked for, else General.
export function initialPageIndex(page: string | null | undefined): number {
  return Math.max(0, settingsPageIndex(page));
}
