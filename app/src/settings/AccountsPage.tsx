// The Accounts page: each connected account, renamed in place, with what it
// may do, a Reconnect for a Gmail account that lost its rights, removal after
// a confirmation and the Add account row; then the cloud storage card.
import { useEffect, useState, type KeyboardEvent } from "react";
import { Pencil, Plus, RefreshCw } from "lucide-react";
import type { PromptConfig } from "../core/PromptDialog";
import { thisComputerName } from "../core/keymap";
import { sidecar, type AccountInfo } from "../core/sidecar";
import { accountLabel } from "./accountNames";
import { Card, ErrorLine, Row, SectionHeading, SmallButton } from "./blocks";
import { CloudStorageSettings } from "./CloudStorageSettings";
import { accountProviderNames } from "./settingsPages";
import { StatusDot } from "./StatusDot";

export const maxAccountNameChars = 40;

const messageOf = (err: unknown) => (err instanceof Error ? err.message : String(err));

export function providerName(account: AccountInfo): string {
  if (!account.provider) return "Mail";
  return accountProviderNames[account.provider] ?? account.provider;
}

// Only a flag that is present and false makes an account read only.
export const isReadOnly = (account: AccountInfo) => account.canModify === false || account.canSend === false;

export const foldName = (text: string) => text.replace(/\s+/g, " ").trim();

export function removalPrompt(account: AccountInfo, onConfirm: () => void): PromptConfig {
  const keeper = account.provider === "imap" ? "your mail provider" : providerName(account);
  return {
    title: `Remove ${account.email}?`,
    description:
      `Quillpost deletes the mail it keeps for this account on ${thisComputerName} and forgets its sign-in. ` +
      `Your mail stays with ${keeper}; adding the account again fetches it.`,
    confirmLabel: "Remove",
    danger: true,
    onConfirm,
  };
}

export interface AccountNameFieldProps {
  account: AccountInfo;
  fallback: string;
  onSaved: () => void;
  onError: (message: string) => void;
}

export function AccountNameField({ account, fallback, onSaved, onError }: AccountNameFieldProps) {
  const current = account.name ?? "";
  const [text, setText] = useState(current);
  const [field, setField] = useState<HTMLInputElement | null>(null);

  // A name changed from outside (a save, another window) replaces the edit.
  useEffect(() => setText(current), [current]);

  const save = async () => {
    const folded = foldName(text);
    if (folded === current) {
      setText(current);
      return;
    }
    try {
      await sidecar.call("accounts.rename", { accountId: account.id, name: folded });
      onSaved();
    } catch (err) {
      onError(messageOf(err));
    }
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      event.currentTarget.blur();
    } else if (event.key === "Escape") {
      // Settings close on Escape; here it only undoes the edit.
      event.preventDefault();
      event.stopPropagation();
      event.nativeEvent.stopImmediatePropagation();
      setText(current);
      const target = event.currentTarget;
      requestAnimationFrame(() => target.blur());
    }
  };

  const width = Math.max(4, (text || fallback).length + 1);
  return (
    <span className="inline-flex max-w-full items-center gap-1">
      <input
        ref={setField}
        type="text"
        value={text}
        maxLength={maxAccountNameChars}
        size={width}
        placeholder={fallback}
        title="Click to rename"
        aria-label={`Name for ${account.email}`}
        spellCheck={false}
        autoComplete="off"
        onChange={(e) => setText(e.target.value)}
        onKeyDown={onKeyDown}
        onBlur={() => void save()}
        className="min-w-0 rounded border border-transparent bg-transparent px-1 text-sm text-ink outline-none placeholder:text-ink hover:border-line focus:border-accent focus:placeholder:text-muted"
      />
      <button
        type="button"
        tabIndex={-1}
        aria-label={`Rename ${account.email}`}
        className="rounded p-0.5 text-muted hover:text-ink"
        // The field keeps the focus it is given; the button never takes it first.
        onMouseDown={(e) => e.preventDefault()}
        onClick={() => field?.focus()}
      >
        <Pencil aria-hidden size={12} />
      </button>
    </span>
  );
}

export interface AccountsPageProps {
  accounts: readonly AccountInfo[];
  addingAccount: boolean;
  onAddAccount: () => void;
  onReconnect: () => void;
  onAccountRemoved: () => void;
  onAccountChanged: () => void;
  onPrompt: (config: PromptConfig) => void;
}

export function AccountsPage(props: AccountsPageProps) {
  const { accounts, addingAccount, onAddAccount, onReconnect, onAccountRemoved, onAccountChanged, onPrompt } = props;
  const [error, setError] = useState<string | null>(null);

  const remove = (account: AccountInfo) => {
    setError(null);
    onPrompt(
      removalPrompt(account, () => {
        sidecar.call("auth.remove", { accountId: account.id }).then(onAccountRemoved, (err) => setError(messageOf(err)));
      }),
    );
  };

  return (
    <>
      <Card>
        {accounts.map((account) => {
          const readOnly = isReadOnly(account);
          const name = providerName(account);
          return (
            <Row
              key={account.id}
              label={
                <AccountNameField
                  account={account}
                  fallback={accountLabel(account, accounts)}
                  onSaved={onAccountChanged}
                  onError={setError}
                />
              }
              help={`${account.email} · ${name}. ${readOnly ? "Read only: reconnect to archive, move and send." : "Reads, archives, moves and sends."}`}
              control={
                <>
                  {readOnly && account.provider === "gmail" && (
                    <SmallButton onClick={onReconnect}>
                      <RefreshCw aria-hidden size={14} />
                      Reconnect
                    </SmallButton>
                  )}
                  {readOnly ? <StatusDot tone="warning" text="Read only" /> : <StatusDot tone="accent" text="Connected" />}
                </>
              }
              remove={{ label: `Remove ${account.email}`, onClick: () => remove(account) }}
            />
          );
        })}
        <ErrorLine error={error} />
        <Row
          label="Add account"
          help="Gmail signs in through Google. iCloud needs an app-specific password from Apple. Other mail connects over IMAP."
          control={
            <SmallButton onClick={onAddAccount} disabled={addingAccount}>
              <Plus aria-hidden size={14} />
              {addingAccount ? "Waiting for Google…" : "Add account"}
            </SmallButton>
          }
        />
      </Card>
      <SectionHeading id="storage">Storage for large files</SectionHeading>
      <CloudStorageSettings />
    </>
  );
}
