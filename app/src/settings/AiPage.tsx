// The settings page "AI": the provider card, then, while translating is in
// effect, the target and the automatic translation of the reader, then what
// the requests have cost.
import { useState } from "react";
import { X } from "lucide-react";
import {
  setAutoTranslate,
  setReadLanguages,
  setTranslateTarget,
  systemLanguageName,
  translationLanguages,
  useTranslateTarget,
  useTranslationPrefs,
} from "../reader/translation";
import { aiFeaturesOff } from "./aiFeatures";
import { AiCost } from "./AiCost";
import { AiSection, type AiKeyReport } from "./AiSection";
import { Card, Row, SettingSwitch } from "./blocks";

const selectClass =
  "rounded-md border border-line bg-surface px-2 py-1 text-xs text-ink focus-visible:outline-2 focus-visible:outline-accent";

export function TranslateIntoRow() {
  const stored = useTranslateTarget();
  return (
    <Row
      label="Translate into"
      help="Translate sits beside Reply on each open email. Select text first to translate only that. The email's text goes to your AI provider."
      control={
        <select
          aria-label="Translate into"
          className={selectClass}
          value={stored ?? ""}
          onChange={(e) => setTranslateTarget(e.target.value === "" ? null : e.target.value)}
        >
          <option value="">System language ({systemLanguageName()})</option>
          {translationLanguages.map((name) => (
            <option key={name} value={name}>
              {name}
            </option>
          ))}
        </select>
      }
    />
  );
}

export function AutoTranslateRows() {
  const { on, read } = useTranslationPrefs();
  const target = useTranslateTarget() ?? systemLanguageName();
  // The stored list never holds the target; it is shown first anyway.
  const others = (read ?? ["English"]).filter((name, i, list) => name !== target && list.indexOf(name) === i);
  const addable = translationLanguages.filter((name) => name !== target && !others.includes(name));
  return (
    <>
      <Row
        label="Translate automatically"
        help="An email you open in a language you don't read is translated right away, and Show original is one click. Only emails you open go to your AI provider, and each is translated once."
        control={<SettingSwitch checked={on} onChange={setAutoTranslate} label="Translate automatically" />}
      />
      {on && (
        <Row
          label="Languages you read"
          help={
            <span className="mt-1 flex flex-wrap gap-1.5">
              <span className="rounded-full bg-hover px-2 py-0.5 text-ink">{target}</span>
              {others.map((name) => (
                <span key={name} className="inline-flex items-center gap-1 rounded-full bg-hover py-0.5 pr-1 pl-2 text-ink">
                  {name}
                  <button
                    type="button"
                    aria-label={`Remove ${name}`}
                    className="rounded-full text-muted hover:text-ink focus-visible:outline-2 focus-visible:outline-accent"
                    onClick={() => setReadLanguages(others.filter((other) => other !== name))}
                  >
                    <X aria-hidden className="size-3" />
                  </button>
                </span>
              ))}
            </span>
          }
          control={
            <select
              aria-label="Add a language you read"
              className={selectClass}
              value=""
              onChange={(e) => {
                if (e.target.value !== "") setReadLanguages([...others, e.target.value]);
              }}
            >
              <option value="" disabled>
                Add a language
              </option>
              {addable.map((name) => (
                <option key={name} value={name}>
                  {name}
                </option>
              ))}
            </select>
          }
        />
      )}
    </>
  );
}

export function AiPage({ onAiKeyChanged }: { onAiKeyChanged: (report: AiKeyReport) => void }) {
  const [enabled, setEnabled] = useState(aiFeaturesOff);
  return (
    <>
      <AiSection
        onChange={(report) => {
          setEnabled(report.enabled);
          onAiKeyChanged(report);
        }}
      />
      {enabled.translate && (
        <Card>
          <TranslateIntoRow />
          <AutoTranslateRows />
        </Card>
      )}
      <AiCost />
    </>
  );
}
