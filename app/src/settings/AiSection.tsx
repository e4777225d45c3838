// The AI card: the provider, its key (or a server of one's own), the model,
// the features that may send data, and "Use this". Keys go to the engine's
// secret store and never come back; the card holds a typed key only until it
// is saved.
import { useEffect, useRef, useState, type FormEvent, type KeyboardEvent } from "react";
import { ArrowRight, KeyRound, Loader2 } from "lucide-react";
import { keyringName, thisComputerName } from "../core/keymap";
import { sidecar } from "../core/sidecar";
import { aiFeaturesOff, type AiSwitches } from "./aiFeatures";
import {
  aiFeatureChoices,
  aiKeyHelp,
  aiRecipient,
  localServerUrl,
  modelsErrorText,
  nothingToSave,
  type AiFeature,
  type AiStatus,
} from "./aiChoices";
import { Card, Row, SmallButton } from "./blocks";

export interface AiKeyReport {
  configured: boolean;
  enabled: AiSwitches;
}

type Step = "models" | "save" | null;

const messageOf = (err: unknown) => (err instanceof Error ? err.message : String(err));

const selectClass =
  "rounded-md border border-line bg-surface px-2 py-1 text-xs text-ink focus-visible:outline-2 focus-visible:outline-accent";

export function AiSection({ onChange }: { onChange: (report: AiKeyReport) => void }) {
  const [status, setStatus] = useState<AiStatus | null>(null);
  const [provider, setProvider] = useState("");
  const [key, setKey] = useState("");
  const [replacing, setReplacing] = useState(false);
  const [baseUrl, setBaseUrl] = useState("");
  const [models, setModels] = useState<string[]>([]);
  const [model, setModel] = useState("");
  const [choices, setChoices] = useState<AiSwitches>({ ...aiFeaturesOff });
  const [step, setStep] = useState<Step>(null);
  const [error, setError] = useState<string | null>(null);
  const [saved, setSaved] = useState(false);
  const report = useRef(onChange);
  report.current = onChange;

  const readStatus = async (): Promise<AiStatus | null> => {
    try {
      const next = await sidecar.call<AiStatus>("ai.status");
      setStatus(next);
      report.current({ configured: next.configured, enabled: next.enabled });
      return next;
    } catch {
      return null;
    }
  };

  const loadModels = async (id: string, typedKey: string, server: string, keep: string | undefined) => {
    setStep("models");
    setError(null);
    const params: Record<string, unknown> = { provider: id };
    if (typedKey) params.key = typedKey;
    if (id === "custom" && server) params.baseUrl = server;
    try {
      const answer = await sidecar.call<{ models: string[]; suggested?: string }>("ai.models", params);
      const list = [...answer.models];
      if (keep && !list.includes(keep)) list.unshift(keep);
      setModels(list);
      setModel(keep || answer.suggested || list[0] || "");
    } catch (err) {
      setModels([]);
      setError(modelsErrorText(messageOf(err), Boolean(typedKey)));
    } finally {
      setStep(null);
    }
  };

  useEffect(() => {
    void (async () => {
      const first = await readStatus();
      if (!first || !(first.chosen || first.configured) || !first.provider) return;
      const id = first.provider;
      setProvider(id);
      setBaseUrl(first.baseUrl ?? "");
      if (first.model) {
        setModel(first.model);
        setModels([first.model]);
      }
      setChoices({ ...first.features });
      const entry = first.providers.find((p) => p.id === id);
      if (entry?.hasKey || id === "custom") await loadModels(id, "", first.baseUrl ?? "", first.model);
    })();
    // Read once when the card is built.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const entry = status?.providers.find((p) => p.id === provider);
  const hasKey = Boolean(entry?.hasKey);
  const custom = provider === "custom";
  const keyForm = provider !== "" && !custom && (!hasKey || replacing);
  const providerName = entry?.name;

  const choose = (id: string) => {
    setProvider(id);
    setKey("");
    setReplacing(false);
    setModels([]);
    setModel("");
    setError(null);
    setSaved(false);
    const chosen = status?.providers.find((p) => p.id === id);
    if (chosen?.hasKey || id === "custom") {
      void loadModels(id, "", baseUrl, status?.provider === id ? status.model : undefined);
    }
  };

  const save = async () => {
    setStep("save");
    setError(null);
    setSaved(false);
    const params: Record<string, unknown> = { provider, model, features: choices };
    if (key.trim()) params.key = key.trim();
    if (custom) params.baseUrl = baseUrl;
    try {
      await sidecar.call("ai.configure", params);
      setKey("");
      setReplacing(false);
      await readStatus();
      setSaved(true);
    } catch (err) {
      setError(messageOf(err));
    } finally {
      setStep(null);
    }
  };

  const clearKey = async () => {
    setError(null);
    try {
      await sidecar.call("ai.clearKey", { provider });
      setModels([]);
      setModel("");
      await readStatus();
    } catch (err) {
      setError(messageOf(err));
    }
  };

  const submitKey = (event: FormEvent) => {
    event.preventDefault();
    if (key !== "" && step === null) void loadModels(provider, key, baseUrl, undefined);
  };

  const keyKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Escape" && replacing) {
      event.preventDefault();
      event.stopPropagation();
      event.nativeEvent.stopImmediatePropagation();
      setReplacing(false);
      setKey("");
    }
  };

  const help = provider ? aiKeyHelp[provider] : undefined;
  const kept =
    status?.secretStore === "memory"
      ? "Kept until Quillpost quits. Click the field to paste a new one."
      : `Kept in ${keyringName}. Click the field to paste a new one.`;
  const useDisabled =
    step !== null ||
    model === "" ||
    nothingToSave(status, provider, model, key.trim(), choices) ||
    (keyForm && !hasKey && key === "");

  return (
    <Card>
      <Row
        label="Provider"
        help={custom ? `Any server that speaks the OpenAI API, such as Ollama on ${thisComputerName}.` : undefined}
        control={
          <select aria-label="AI provider" className={selectClass} value={provider} onChange={(e) => choose(e.target.value)}>
            {provider === "" && (
              <option value="" disabled>
                Choose a provider
              </option>
            )}
            {status?.providers.map((p) => (
              <option key={p.id} value={p.id}>
                {p.name}
              </option>
            ))}
          </select>
        }
        remove="space"
      />
      {custom && (
        <Row
          label="Server URL"
          help={`The address before /chat/completions. Ollama's is ${localServerUrl}.`}
          control={
            <>
              <input
                aria-label="Server URL"
                spellCheck={false}
                placeholder={localServerUrl}
                value={baseUrl}
                onChange={(e) => setBaseUrl(e.target.value)}
                className="w-56 rounded-md border border-line bg-surface px-2 py-1 font-mono text-xs text-ink"
              />
              <SmallButton onClick={() => void loadModels(provider, "", baseUrl, undefined)} disabled={step !== null}>
                {step === "models" ? "Connecting…" : "Connect"}
              </SmallButton>
            </>
          }
          remove="space"
        />
      )}
      {provider !== "" && !custom && !keyForm && (
        <Row
          label="API key"
          help={kept}
          control={
            <button
              type="button"
              title="Click to paste a new key"
              onClick={() => setReplacing(true)}
              className="inline-flex items-center gap-1.5 rounded-md border border-line bg-surface px-2 py-1 text-xs text-muted"
            >
              <KeyRound aria-hidden size={12} />
              Key stored
            </button>
          }
          remove={{ label: `Remove the ${providerName ?? "provider"} key`, onClick: () => void clearKey() }}
        />
      )}
      {keyForm && (
        <Row
          label="API key"
          help={
            help && (
              <details>
                <summary className="cursor-default">How do I get a key?</summary>
                Sign in at{" "}
                <a href={help.url} target="_blank" rel="noreferrer" className="text-accent">
                  {help.host}
                </a>
                , {help.steps}
              </details>
            )
          }
          control={
            <form onSubmit={submitKey} className="flex items-center gap-1">
              <input
                type="password"
                aria-label={`${providerName ?? "Provider"} API key`}
                placeholder="Paste your API key"
                autoComplete="off"
                spellCheck={false}
                autoFocus={replacing}
                value={key}
                onChange={(e) => setKey(e.target.value)}
                onKeyDown={keyKeyDown}
                className="w-48 rounded-md border border-line bg-surface px-2 py-1 text-xs text-ink"
              />
              <button
                type="submit"
                aria-label="Check the key"
                disabled={step !== null || key === ""}
                className="rounded-md p-1 text-muted hover:text-ink disabled:opacity-50"
              >
                {step === "models" ? <Loader2 aria-hidden size={14} className="animate-spin" /> : <ArrowRight aria-hidden size={14} />}
              </button>
            </form>
          }
          remove="space"
        />
      )}
      {provider !== "" && models.length > 0 && (
        <Row
          label="Model"
          help="A small, fast model is enough."
          control={
            <select aria-label="Model" className={selectClass} value={model} onChange={(e) => setModel(e.target.value)}>
              {models.map((m) => (
                <option key={m} value={m}>
                  {m}
                </option>
              ))}
            </select>
          }
          remove="space"
        />
      )}
      {provider !== "" && models.length > 0 && model !== "" && (
        <fieldset className="px-4 py-3">
          <legend className="sr-only">Use AI for</legend>
          <div aria-hidden className="text-sm text-ink">
            Use AI for
          </div>
          {aiFeatureChoices(aiRecipient(provider, providerName)).map((f) => (
            <label key={f.id} className="mt-2 flex items-start gap-2">
              <input
                type="checkbox"
                checked={choices[f.id as AiFeature]}
                onChange={(e) => {
                  setChoices({ ...choices, [f.id]: e.target.checked });
                  setSaved(false);
                }}
                className="mt-0.5"
              />
              <span>
                <span className="block text-sm text-ink">{f.label}</span>
                <span className="block text-xs text-muted">{f.help}</span>
              </span>
            </label>
          ))}
        </fieldset>
      )}
      {provider !== "" && (
        <div className="flex items-center justify-between gap-3 px-4 py-3">
          <div className="min-w-0 text-xs">
            {error ? (
              <span role="alert" className="text-danger">
                {error}
              </span>
            ) : (
              status?.configured && (
                <span data-testid="ai-in-use" className="inline-flex items-center gap-1.5 text-muted">
                  <span aria-hidden className="size-2 rounded-full bg-accent" />
                  <span>
                    {saved ? "Saved. " : ""}In use: {status.providers.find((p) => p.id === status.provider)?.name ?? status.provider} ·{" "}
                    <span className="font-mono">{status.model}</span>
                  </span>
                </span>
              )
            )}
          </div>
          <button
            type="button"
            disabled={useDisabled}
            onClick={() => void save()}
            className="shrink-0 rounded-md bg-accent px-3 py-1 text-xs font-medium text-accent-ink disabled:opacity-50"
          >
            {step === "save" ? "Checking…" : "Use this"}
          </button>
        </div>
      )}
    </Card>
  );
}
