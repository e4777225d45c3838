import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";
import type { AiStatus } from "./aiChoices";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const { sidecar: realSidecar } = await import("../core/sidecar");
const sidecar = realSidecar as unknown as FakeSidecar;
const { AiSection } = await import("./AiSection");

const off = { sort: false, ask: false, rules: false, translate: false };
const providers = (withKey: string[] = []) =>
  [
    ["anthropic", "Anthropic"],
    ["openai", "OpenAI"],
    ["custom", "Your own server"],
  ].map(([id, name]) => ({ id, name, hasKey: withKey.includes(id) }));

const fresh: AiStatus = { configured: false, chosen: false, features: off, enabled: off, providers: providers() };
const inUse: AiStatus = {
  configured: true,
  chosen: true,
  provider: "anthropic",
  model: "old-model",
  features: { ...off, sort: true },
  enabled: { ...off, sort: true },
  providers: providers(["anthropic"]),
};

let status: AiStatus;
beforeEach(() => {
  status = fresh;
  sidecar.methods = {};
  sidecar.calls.length = 0;
  sidecar.answer({ "ai.status": () => status });
  sidecar.setConn("connected");
});

afterEach(() => {
  cleanup();
  expect(sidecar.unexpected).toEqual([]);
  sidecar.unexpected.length = 0;
});

const useThis = () => screen.getByRole<HTMLButtonElement>("button", { name: "Use this" });

test("with no provider chosen the card shows only the provider select", async () => {
  const reports: unknown[] = [];
  render(<AiSection onChange={(r) => reports.push(r)} />);
  await waitFor(() => expect(reports).toEqual([{ configured: false, enabled: off }]));
  expect(screen.getByRole<HTMLSelectElement>("combobox", { name: "AI provider" }).value).toBe("");
  expect(screen.getByRole("option", { name: "Choose a provider" })).toBeTruthy();
  expect(screen.queryByRole("button", { name: "Use this" })).toBeNull();
  expect(screen.queryByText("API key")).toBeNull();
});

test("a provider without a key: key form and help, no model until the key is checked, then save sends the trimmed key", async () => {
  const configured: unknown[] = [];
  sidecar.answer({
    "ai.models": (p) => {
      expect(p).toEqual({ provider: "openai", key: " sk-typed-key  " });
      return { models: ["m-large", "m-small"], suggested: "m-small" };
    },
    "ai.configure": (p) => {
      configured.push(p);
      status = { ...inUse, provider: "openai", model: "m-small", providers: providers(["anthropic", "openai"]) };
    },
  });
  render(<AiSection onChange={() => {}} />);
  await screen.findByRole("option", { name: "OpenAI" });
  fireEvent.change(screen.getByRole("combobox", { name: "AI provider" }), { target: { value: "openai" } });
  expect(screen.getByText("How do I get a key?")).toBeTruthy();
  expect(screen.queryByRole("combobox", { name: "Model" })).toBeNull();
  expect(useThis().disabled).toBe(true);

  const field = screen.getByLabelText<HTMLInputElement>("OpenAI API key");
  fireEvent.change(field, { target: { value: " sk-typed-key  " } });
  fireEvent.click(screen.getByRole("button", { name: "Check the key" }));
  const model = await screen.findByRole<HTMLSelectElement>("combobox", { name: "Model" });
  expect(model.value).toBe("m-small");
  expect(useThis().disabled).toBe(false);

  fireEvent.click(screen.getByRole("checkbox", { name: /Translate emails/ }));
  fireEvent.click(useThis());
  expect(await screen.findByText(/Saved\. In use: OpenAI/)).toBeTruthy();
  expect(configured).toEqual([{ provider: "openai", key: "sk-typed-key", model: "m-small", features: { ...off, translate: true } }]);
  // The key is gone from the card once saved.
  expect(screen.queryByLabelText("OpenAI API key")).toBeNull();
  expect(screen.getByText("Key stored")).toBeTruthy();
  expect(document.body.innerHTML).not.toContain("sk-typed-key");

  // A changed tick removes "Saved. ".
  fireEvent.click(screen.getByRole("checkbox", { name: /Describe rules/ }));
  expect(screen.queryByText(/Saved\./)).toBeNull();
});

test("the provider in use keeps its model though no longer listed, and with nothing changed Use this is disabled", async () => {
  status = inUse;
  sidecar.answer({ "ai.models": () => ({ models: ["new-a", "new-b"], suggested: "new-a" }) });
  render(<AiSection onChange={() => {}} />);
  await waitFor(() =>
    expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual(
      expect.arrayContaining(["old-model", "new-a", "new-b"]),
    ),
  );
  expect(screen.getByRole<HTMLSelectElement>("combobox", { name: "Model" }).value).toBe("old-model");
  expect(screen.getByTestId("ai-in-use").textContent).toBe("In use: Anthropic · old-model");
  expect(useThis().disabled).toBe(true);

  // Replacing the key: typing one enables saving; Escape goes back to "Key stored" without reaching the page.
  fireEvent.click(screen.getByText("Key stored"));
  const field = screen.getByLabelText<HTMLInputElement>("Anthropic API key");
  expect(document.activeElement).toBe(field);
  fireEvent.change(field, { target: { value: "sk-new-key-1" } });
  expect(useThis().disabled).toBe(false);
  const pageKeys = vi.fn();
  window.addEventListener("keydown", pageKeys);
  fireEvent.keyDown(field, { key: "Escape" });
  window.removeEventListener("keydown", pageKeys);
  expect(pageKeys).not.toHaveBeenCalled();
  expect(screen.getByText("Key stored")).toBeTruthy();
  expect(useThis().disabled).toBe(true);
});

test.each([
  [false, "Anthropic no longer accepts the stored key. Replace it with a new one."],
  [true, "Anthropic did not accept this key."],
])("a refusal of the key (typed: %s) reads %s", async (typed, shown) => {
  status = { ...inUse, configured: false, providers: providers(typed ? [] : ["anthropic"]) };
  sidecar.answer({
    "ai.models": () => {
      throw new Error("Anthropic did not accept this key.");
    },
  });
  render(<AiSection onChange={() => {}} />);
  if (typed) {
    fireEvent.change(await screen.findByLabelText("Anthropic API key"), { target: { value: "sk-bad-key" } });
    fireEvent.click(screen.getByRole("button", { name: "Check the key" }));
  }
  expect((await screen.findByRole("alert")).textContent).toBe(shown);
  expect(screen.queryByRole("combobox", { name: "Model" })).toBeNull();
});

test("removing the stored key clears the models and reads the status again", async () => {
  status = inUse;
  sidecar.answer({
    "ai.models": () => ({ models: ["old-model"] }),
    "ai.clearKey": (p) => {
      expect(p).toEqual({ provider: "anthropic" });
      status = { ...inUse, configured: false, providers: providers() };
    },
  });
  render(<AiSection onChange={() => {}} />);
  fireEvent.click(await screen.findByRole("button", { name: "Remove the Anthropic key" }));
  expect(await screen.findByLabelText("Anthropic API key")).toBeTruthy();
  expect(screen.queryByRole("combobox", { name: "Model" })).toBeNull();
});
