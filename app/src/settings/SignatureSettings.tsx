// The Signatures page: one signature for all accounts and at most one for
// each account, each edited in place in the composer's signature editor.
import { lazy, Suspense, useEffect, useRef, useState } from "react";
import { Plus, X } from "lucide-react";
import type { AccountInfo } from "../core/sidecar";
import { sidecar } from "../core/sidecar";
import { IconButton } from "../core/IconButton";
import { PromptDialog, type PromptConfig } from "../core/PromptDialog";
import { accountDisplayName } from "./accountNames";
import { Card, SmallButton } from "./blocks";

// The editor brings the rich text toolkit: loaded on the page's first use.
const SignatureEditor = lazy(() => import("../composer/SignatureEditor"));

export interface Signature {
  id: number;
  accountId: number | null;
  html: string;
}

export interface SignatureSettingsProps {
  accounts: readonly AccountInfo[];
  onAccountChanged: () => void;
}

const allValue = "all";

// The first target no signature uses: all accounts, then the accounts in order.
export function nextSignatureTarget(
  signatures: readonly Signature[],
  accounts: readonly AccountInfo[],
): number | null | undefined {
  const used = new Set(signatures.map((s) => s.accountId));
  if (!used.has(null)) return null;
  return accounts.find((a) => !used.has(a.id))?.id;
}

const message = (e: unknown) => (e instanceof Error ? e.message : String(e));

export function SignatureSettings({ accounts, onAccountChanged }: SignatureSettingsProps) {
  const [signatures, setSignatures] = useState<Signature[] | null>(null);
  const [focusId, setFocusId] = useState<number | null>(null);
  const [prompt, setPrompt] = useState<PromptConfig | null>(null);
  const [error, setError] = useState<string | null>(null);
  const shown = useRef<Signature[] | null>(null);
  shown.current = signatures;
  const changed = useRef(onAccountChanged);
  changed.current = onAccountChanged;

  const apply = (list: Signature[]) => {
    setSignatures(list);
    changed.current();
    return list;
  };

  const send = (method: string, params: object): Promise<Signature[] | void> => {
    setError(null);
    return sidecar.call<Signature[]>(method, params).then(apply, (e: unknown) => setError(message(e)));
  };

  // Read again whenever the number of accounts changes: a new account is a new target.
  const accountCount = accounts.length;
  useEffect(() => {
    let live = true;
    sidecar.call<Signature[]>("signatures.list", {}).then(
      (list) => live && setSignatures(list),
      (e: unknown) => live && setError(message(e)),
    );
    return () => {
      live = false;
    };
  }, [accountCount]);

  const name = (accountId: number | null) => {
    if (accountId === null) return "all accounts";
    const account = accounts.find((a) => a.id === accountId);
    return account ? accountDisplayName(account, accounts) : `account ${accountId}`;
  };

  // Rejects on failure so the editor shows it; a signature deleted meanwhile is left alone.
  const saveHtml = (id: number) => (html: string) => {
    if (!shown.current?.some((s) => s.id === id)) return Promise.resolve();
    return sidecar.call<Signature[]>("signatures.update", { id, html }).then(apply);
  };

  const add = () => {
    const target = nextSignatureTarget(signatures ?? [], accounts);
    if (target === undefined) return;
    void send("signatures.add", { accountId: target }).then((list) => {
      if (list && list.length > 0) setFocusId(list[list.length - 1]!.id);
    });
  };

  const remove = (s: Signature) => {
    if (s.html === "") {
      void send("signatures.delete", { id: s.id });
      return;
    }
    setPrompt({
      title: "Delete this signature?",
      confirmLabel: "Delete",
      danger: true,
      onConfirm: () => void send("signatures.delete", { id: s.id }),
    });
  };

  if (signatures === null) {
    return error ? <p className="text-xs text-danger">{error}</p> : null;
  }
  const next = nextSignatureTarget(signatures, accounts);
  return (
    <div>
      {signatures.length > 0 && (
        <Card>
          {signatures.map((s) => {
            const takenByOthers = new Set(signatures.filter((o) => o.id !== s.id).map((o) => o.accountId));
            return (
              <div key={s.id} className="flex flex-col gap-2 px-4 py-3">
                <div className="flex items-center gap-2">
                  <select
                    aria-label="Use this signature for"
                    className="min-w-0 flex-1 rounded-md border border-line bg-canvas px-1.5 py-1 text-sm text-ink outline-none focus:border-accent"
                    value={s.accountId === null ? allValue : String(s.accountId)}
                    onChange={(e) =>
                      void send("signatures.update", {
                        id: s.id,
                        accountId: e.target.value === allValue ? null : Number(e.target.value),
                      })
                    }
                  >
                    <option value={allValue} disabled={takenByOthers.has(null)}>
                      All accounts
                    </option>
                    {accounts.map((a) => {
                      const label = accountDisplayName(a, accounts);
                      return (
                        <option key={a.id} value={String(a.id)} disabled={takenByOthers.has(a.id)}>
                          {label === a.email ? label : `${label} (${a.email})`}
                        </option>
                      );
                    })}
                  </select>
                  <IconButton size="sm" label="Delete signature" icon={X} onClick={() => remove(s)} />
                </div>
                <Suspense fallback={<div className="min-h-[3.75rem]" />}>
                  <SignatureEditor
                    label={s.accountId === null ? "Signature for all accounts" : `Signature for ${name(s.accountId)}`}
                    html={s.html}
                    autoFocus={s.id === focusId}
                    save={saveHtml(s.id)}
                    onError={setError}
                  />
                </Suspense>
              </div>
            );
          })}
        </Card>
      )}
      {(next !== undefined || error) && (
        <div className="flex items-center gap-3">
          {next !== undefined && (
            <SmallButton onClick={add}>
              <Plus size={12} aria-hidden />
              Add new signature
            </SmallButton>
          )}
          {error && (
            <span role="alert" className="text-xs text-danger">
              {error}
            </span>
          )}
        </div>
      )}
      {signatures.length > 0 && (
        <p className="mt-3 text-xs text-muted">
          Quillpost uses an account's own signature first and the one for all accounts for the rest. It adds it to new
          messages, replies and forwards, collapsed under your text until you open it.
        </p>
      )}
      {prompt && <PromptDialog config={prompt} onClose={() => setPrompt(null)} />}
    </div>
  );
}
