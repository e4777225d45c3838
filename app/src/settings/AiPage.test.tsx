import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";
import type { AiStatus } from "./aiChoices";
import type { AiUsageLine } from "./aiCost";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const { sidecar: realSidecar } = await import("../core/sidecar");
const sidecar = realSidecar as unknown as FakeSidecar;
const { AiPage } = await import("./AiPage");

const off = { sort: false, ask: false, rules: false, translate: false };
const status = (translate: boolean): AiStatus => ({
  configured: true,
  chosen: true,
  provider: "anthropic",
  model: "quill-haiku-2",
  features: { ...off, translate },
  enabled: { ...off, translate },
  providers: [{ id: "anthropic", name: "Anthropic", hasKey: true }],
});

const thisYear = new Date().getFullYear();
const line = (month: string, model: string, costUsd: number | null, tokens = 1000): AiUsageLine => ({
  month,
  model,
  costUsd,
  inputTokens: tokens,
  outputTokens: 0,
  calls: 1,
});

let translate: boolean;
let usage: () => unknown;
const language = Object.getOwnPropertyDescriptor(Navigator.prototype, "language");

beforeEach(() => {
  localStorage.clear();
  translate = true;
  usage = () => ({ lines: [] });
  sidecar.methods = {};
  sidecar.calls.length = 0;
  sidecar.answer({
    "ai.status": () => status(translate),
    "ai.models": () => ({ models: ["quill-haiku-2"] }),
    "ai.usage": () => usage(),
  });
  sidecar.setConn("connected");
});

afterEach(() => {
  cleanup();
  if (language) Object.defineProperty(Navigator.prototype, "language", language);
  expect(sidecar.unexpected).toEqual([]);
  sidecar.unexpected.length = 0;
});

const select = (name: string) => screen.getByRole<HTMLSelectElement>("combobox", { name });

test("the translation card shows only while translating is in effect, and the page reports the status", async () => {
  translate = false;
  const reports: unknown[] = [];
  render(<AiPage onAiKeyChanged={(r) => reports.push(r)} />);
  await waitFor(() => expect(reports).toEqual([{ configured: true, enabled: off }]));
  expect(screen.queryByText("Translate into")).toBeNull();
  cleanup();

  translate = true;
  render(<AiPage onAiKeyChanged={() => {}} />);
  await screen.findByRole("combobox", { name: "Translate into" });
});

test("with a German browser the system language is German and comes first among the read languages", async () => {
  Object.defineProperty(Navigator.prototype, "language", { configurable: true, get: () => "de-DE" });
  render(<AiPage onAiKeyChanged={() => {}} />);
  const into = await screen.findByRole<HTMLSelectElement>("combobox", { name: "Translate into" });
  expect(into.value).toBe("");
  expect(into.options[0].textContent).toBe("System language (German)");
  expect(into.options).toHaveLength(20);

  fireEvent.click(screen.getByRole("switch", { name: "Translate automatically" }));
  expect(localStorage.getItem("quillpost.autoTranslate")).toBe("1");
  const chips = screen.getByText("Languages you read").parentElement!;
  expect(within(chips).getByText("German")).toBeTruthy();
  expect(chips.textContent).toMatch(/GermanEnglish/);
  // German cannot be removed; English can.
  expect(screen.queryByRole("button", { name: "Remove German" })).toBeNull();
  expect(screen.getByRole("button", { name: "Remove English" })).toBeTruthy();
});

test("choosing a target stores it; removing and adding read languages keep the target first and out of the list", async () => {
  localStorage.setItem("quillpost.autoTranslate", "1");
  render(<AiPage onAiKeyChanged={() => {}} />);
  fireEvent.change(await screen.findByRole("combobox", { name: "Translate into" }), { target: { value: "French" } });
  expect(localStorage.getItem("quillpost.translateTo")).toBe("French");

  fireEvent.click(screen.getByRole("button", { name: "Remove English" }));
  expect(JSON.parse(localStorage.getItem("quillpost.readLanguages")!)).toEqual([]);
  expect(screen.getByText("French", { selector: "span" })).toBeTruthy();

  const add = select("Add a language you read");
  expect([...add.options].map((o) => o.value)).not.toContain("French");
  fireEvent.change(add, { target: { value: "Dutch" } });
  fireEvent.change(select("Add a language you read"), { target: { value: "Spanish" } });
  expect(JSON.parse(localStorage.getItem("quillpost.readLanguages")!)).toEqual(["Dutch", "Spanish"]);
  expect(select("Add a language you read").value).toBe("");

  fireEvent.change(select("Translate into"), { target: { value: "" } });
  expect(localStorage.getItem("quillpost.translateTo")).toBeNull();
});

test("an empty usage record shows no cost section; a failing one shows its message", async () => {
  render(<AiPage onAiKeyChanged={() => {}} />);
  await waitFor(() => expect(sidecar.calls.map((c) => c.method)).toContain("ai.usage"));
  await screen.findByRole("combobox", { name: "Translate into" });
  expect(screen.queryByText("Cost")).toBeNull();
  cleanup();

  usage = () => {
    throw new Error("The usage record could not be read.");
  };
  render(<AiPage onAiKeyChanged={() => {}} />);
  await screen.findByText("The usage record could not be read.");
});

test("month cards show their cost, tokens and models, and the note the total since the start", async () => {
  usage = () => ({
    lines: [
      line(`${thisYear}-02`, "quill-haiku-2", 0.004, 1_234_567),
      line(`${thisYear}-02`, "local-small", null),
      line(`${thisYear - 1}-11`, "local-small", null, 999),
    ],
    since: `${thisYear - 1}-11-03`,
  });
  render(<AiPage onAiKeyChanged={() => {}} />);
  const february = await screen.findByRole("region", { name: "February" });
  expect(february.textContent).toContain("under $0.01 + unpriced");
  expect(february.textContent).toContain("1.2M tokens · 2 requests");
  expect(within(february).getByText("price unknown")).toBeTruthy();
  const november = screen.getByRole("region", { name: `November ${thisYear - 1}` });
  expect(november.textContent).toContain("Price unknown");
  expect(november.textContent).toContain("999 tokens · 1 request");
  expect(screen.getByText(/since 3 Nov/).textContent).toBe(
    `under $0.01 + unpriced since 3 Nov ${thisYear - 1}. Estimated from Anthropic's list prices; your provider's bill is the final word.`,
  );
});

test("the pager and the arrow keys move between months, but not while a select has the focus", async () => {
  usage = () => ({ lines: [line(`${thisYear}-03`, "a", 1), line(`${thisYear}-02`, "a", 2), line(`${thisYear}-01`, "a", 3)] });
  render(<AiPage onAiKeyChanged={() => {}} />);
  await screen.findByRole("region", { name: "March" });
  const current = () => screen.getAllByRole("button", { current: true }).map((b) => b.getAttribute("aria-label"));
  expect(current()).toEqual(["March"]);
  expect(screen.getByRole<HTMLButtonElement>("button", { name: "Newer month" }).disabled).toBe(true);

  fireEvent.click(screen.getByRole("button", { name: "Older month" }));
  expect(current()).toEqual(["February"]);
  fireEvent.keyDown(window, { key: "ArrowRight" });
  expect(current()).toEqual(["January"]);
  fireEvent.keyDown(window, { key: "ArrowRight" });
  expect(current()).toEqual(["January"]);
  expect(screen.getByRole<HTMLButtonElement>("button", { name: "Older month" }).disabled).toBe(true);

  const model = await screen.findByRole("combobox", { name: "Model" });
  fireEvent.keyDown(model, { key: "ArrowLeft" });
  expect(current()).toEqual(["January"]);
  fireEvent.keyDown(document.body, { key: "ArrowLeft", shiftKey: true });
  expect(current()).toEqual(["January"]);
  const left = fireEvent.keyDown(document.body, { key: "ArrowLeft" });
  expect(left).toBe(false);
  expect(current()).toEqual(["February"]);
});
