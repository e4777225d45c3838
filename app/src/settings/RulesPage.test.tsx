import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";
import type { Rule } from "./rules";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const { sidecar: realSidecar } = await import("../core/sidecar");
const sidecar = realSidecar as unknown as FakeSidecar;
const { RulesPage } = await import("./RulesPage");

const rule = (id: number, name: string, extra: Partial<Rule> = {}): Rule => ({
  id,
  name,
  query: `from:${name.toLowerCase()}@x.co`,
  mailbox: "inbox",
  actions: { archive: true },
  enabled: true,
  ...extra,
});

const categories = [{ id: "news", label: "Newsletters" }];

function answer(rules: Rule[], more: Record<string, (p: Record<string, unknown> | undefined) => unknown> = {}) {
  sidecar.answer({
    "rules.list": () => rules,
    "mutes.list": () => [],
    "ai.status": () => ({ enabled: { rules: true } }),
    ...more,
  });
}

function renderPage(onRulesRan = vi.fn()) {
  render(<RulesPage folders={["Bills", "Travel"]} categories={categories} onRulesRan={onRulesRan} />);
  return onRulesRan;
}

const paramsOf = (method: string) => sidecar.calls.filter((c) => c.method === method).map((c) => c.params);

beforeEach(() => {
  sidecar.methods = {};
  sidecar.calls.length = 0;
  sidecar.unexpected.length = 0;
  sidecar.setConn("connected");
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  expect(sidecar.unexpected).toEqual([]);
});

test("move, switch, delete and the run-all button follow the list the sidecar answers", async () => {
  const three = [rule(1, "A"), rule(2, "B"), rule(3, "C", { enabled: false })];
  answer(three, {
    "rules.reorder": () => [three[1]!, three[0]!, three[2]!],
    "rules.update": () => three.map((r) => ({ ...r, enabled: false })),
  });
  renderPage();
  await screen.findByText("B");
  const lines = () => screen.getAllByText(/x\.co/).map((n) => n.closest<HTMLElement>("[data-rule-line]")!);
  expect((within(lines()[0]!).getByRole("button", { name: "Move up" }) as HTMLButtonElement).disabled).toBe(true);
  expect((within(lines()[2]!).getByRole("button", { name: "Move down" }) as HTMLButtonElement).disabled).toBe(true);

  fireEvent.click(within(lines()[1]!).getByRole("button", { name: "Move up" }));
  expect(paramsOf("rules.reorder")).toEqual([{ ids: [2, 1, 3] }]);
  await waitFor(() => expect((lines()[0])?.textContent).toContain("B"));

  expect(screen.getByRole("button", { name: "Run all on the inbox" })).toBeTruthy();
  fireEvent.click(screen.getByRole("switch", { name: "A on" }));
  expect(paramsOf("rules.update")).toEqual([{ id: 1, enabled: false }]);
  // Every rule is off now: nothing to run.
  await waitFor(() => expect(screen.queryByRole("button", { name: "Run all on the inbox" })).toBeNull());
});

test("a switch moves at once, and a refusal puts it back with the message", async () => {
  let refuse!: () => void;
  answer([rule(1, "A")], {
    "rules.update": () =>
      new Promise((_, reject) => {
        refuse = () => reject(new Error("the store is busy"));
      }),
  });
  renderPage();
  const toggle = await screen.findByRole("switch", { name: "A on" });
  fireEvent.click(toggle);
  expect(toggle.getAttribute("aria-checked")).toBe("false");
  await waitFor(() => expect(refuse).toBeDefined());
  act(() => refuse());
  expect((await screen.findByRole("alert"))?.textContent).toContain("the store is busy");
  expect(screen.getByRole("switch", { name: "A on" }).getAttribute("aria-checked")).toBe("true");
});

test("a failed change shows its message and keeps the list", async () => {
  answer([rule(1, "A")], {
    "rules.delete": () => {
      throw new Error("the store is busy");
    },
  });
  renderPage();
  fireEvent.click(await screen.findByRole("button", { name: "Delete" }));
  expect((await screen.findByRole("alert"))?.textContent).toContain("the store is busy");
  expect(screen.getByText("A")).toBeTruthy();
});

test.each([
  [0, [], "Nothing in the inbox matched.", null, false],
  [1, [], "Applied to 1 conversation.", null, true],
  [3, ["Receipts: there is no folder \"Bills\""], null, 'there is no folder "Bills"', true],
])("a run changing %i shows its notice and reloads only after a change", async (threads, errors, notice, error, reloads) => {
  answer([rule(1, "A")], { "rules.runNow": () => ({ threads, errors }) });
  const onRan = renderPage();
  fireEvent.click(await screen.findByRole("button", { name: "Run all on the inbox" }));
  expect(paramsOf("rules.runNow")).toEqual([{}]);
  if (notice) expect(await screen.findByText(notice)).toBeTruthy();
  if (error) {
    expect((await screen.findByRole("alert"))?.textContent).toContain(error);
    // The notice gives way to the error.
    expect(screen.queryByText("Applied to 3 conversations.")).toBeNull();
  }
  await waitFor(() => expect((screen.getByRole("button", { name: "Run all on the inbox" }) as HTMLButtonElement).disabled).toBe(false));
  expect(onRan).toHaveBeenCalledTimes(reloads ? 1 : 0);
});

test("one rule runs on its own mailbox", async () => {
  answer([rule(7, "Sweep", { mailbox: "spam", query: "" })], { "rules.runNow": () => ({ threads: 0, errors: [] }) });
  renderPage();
  expect(await screen.findByText("everything")).toBeTruthy();
  expect(screen.getByText(/In Spam:/)).toBeTruthy();
  fireEvent.click(screen.getByRole("button", { name: "Run on Spam now" }));
  expect(paramsOf("rules.runNow")).toEqual([{ id: 7 }]);
  await screen.findByText("Nothing in the inbox matched.");
});

test("a draft switched to Spam saves only what Spam offers, and switching back restores the rest", async () => {
  answer([], {
    "rules.create": (p) => [{ ...rule(9, String(p?.name)), ...p, enabled: true }],
    "rules.preview": () => ({ valid: true, count: 0 }),
  });
  renderPage();
  fireEvent.click(await screen.findByRole("button", { name: "New rule" }));
  fireEvent.change(screen.getByRole("textbox", { name: "When" }), { target: { value: "from:a@b.co" } });
  fireEvent.click(screen.getByRole("checkbox", { name: "Mark read" }));
  fireEvent.click(screen.getByRole("checkbox", { name: "Star" }));
  fireEvent.change(screen.getByRole("combobox", { name: "Category" }), { target: { value: "news" } });
  fireEvent.change(screen.getByRole("textbox", { name: "Tag" }), { target: { value: "Later" } });
  fireEvent.change(screen.getByRole("combobox", { name: "Move" }), { target: { value: "folder:Travel" } });
  const where = screen.getByRole("combobox", { name: "Where the rule looks" });

  fireEvent.change(where, { target: { value: "spam" } });
  expect(screen.queryByRole("checkbox", { name: "Star" })).toBeNull();
  expect(screen.queryByRole("combobox", { name: "Category" })).toBeNull();
  fireEvent.change(where, { target: { value: "inbox" } });
  expect((screen.getByRole("checkbox", { name: "Star" }) as HTMLInputElement).checked).toBe(true);
  expect((screen.getByRole("combobox", { name: "Category" }) as HTMLInputElement).value).toBe("news");
  expect((screen.getByRole("textbox", { name: "Tag" }) as HTMLInputElement).value).toBe("Later");
  expect((screen.getByRole("combobox", { name: "Move" }) as HTMLInputElement).value).toBe("folder:Travel");

  fireEvent.change(where, { target: { value: "spam" } });
  fireEvent.change(screen.getByRole("textbox", { name: "Name" }), { target: { value: "Spam sweep" } });
  fireEvent.click(screen.getByRole("button", { name: "Add rule" }));
  expect(paramsOf("rules.create")).toEqual([
    { name: "Spam sweep", query: "from:a@b.co", mailbox: "spam", actions: { markRead: true } },
  ]);
  // Saved: the form closes and the new rule is listed.
  expect(await screen.findByText("Spam sweep")).toBeTruthy();
  expect(screen.queryByRole("form")).toBeNull();
});

test("the count is asked once per pause, never for an empty inbox query, and a stale answer is dropped", async () => {
  vi.useFakeTimers();
  const pending: ((v: unknown) => void)[] = [];
  answer([], { "rules.preview": () => new Promise((resolve) => pending.push(resolve)) });
  renderPage();
  await act(async () => {});
  fireEvent.click(screen.getByRole("button", { name: "New rule" }));
  const query = screen.getByRole("textbox", { name: "When" });
  for (const text of ["f", "fr", "from:a"]) {
    fireEvent.change(query, { target: { value: text } });
    await act(async () => vi.advanceTimersByTime(200));
  }
  expect(paramsOf("rules.preview")).toEqual([]);
  await act(async () => vi.advanceTimersByTime(50));
  expect(paramsOf("rules.preview")).toEqual([{ query: "from:a", mailbox: "inbox" }]);

  // The query changes before the answer comes: that answer is dropped.
  fireEvent.change(query, { target: { value: "from:ab" } });
  await act(async () => pending[0]!({ valid: true, count: 5 }));
  expect(screen.queryByText(/Matches 5/)).toBeNull();
  await act(async () => vi.advanceTimersByTime(250));
  await act(async () => pending[1]!({ valid: true, count: 2 }));
  expect(screen.getByText("Matches 2 conversations in the inbox now. New mail is checked at each fetch.")).toBeTruthy();

  // Cleared: the count goes and nothing is asked.
  fireEvent.change(query, { target: { value: "  " } });
  await act(async () => vi.advanceTimersByTime(1000));
  expect(sidecar.callsOf("rules.preview")).toBe(2);
  expect(screen.getByText(/The search grammar from/)).toBeTruthy();

  // An empty Spam query is asked about: it means all of Spam.
  fireEvent.change(screen.getByRole("combobox", { name: "Where the rule looks" }), { target: { value: "spam" } });
  await act(async () => vi.advanceTimersByTime(250));
  expect(paramsOf("rules.preview").at(-1)).toEqual({ query: "", mailbox: "spam" });
  await act(async () => pending[2]!({ valid: true, count: 4 }));
  expect(screen.getByText(/^Empty: everything in Spam, 4 conversations now/)).toBeTruthy();
});

test("Enter in Describe asks without saving; a failed ask shows why and keeps the draft", async () => {
  let fail = true;
  answer([], {
    "rules.ask": () => {
      if (fail) throw new Error("Describing rules is off. Turn it on in Settings > AI.");
      return { name: "Deals", query: "from:d@x.co", mailbox: "inbox", actions: { archive: true } };
    },
    "rules.preview": () => ({ valid: true, count: 1 }),
  });
  renderPage();
  fireEvent.click(await screen.findByRole("button", { name: "New rule" }));
  const describe = screen.getByRole("textbox", { name: "Describe" });
  expect(document.activeElement).toBe(describe);
  fireEvent.change(screen.getByRole("textbox", { name: "When" }), { target: { value: "mine" } });
  fireEvent.change(describe, { target: { value: "  archive deals  " } });
  fireEvent.keyDown(describe, { key: "Enter" });
  expect(await screen.findByText("Describing rules is off. Turn it on in Settings > AI.")).toBeTruthy();
  expect((screen.getByRole("textbox", { name: "When" }) as HTMLInputElement).value).toBe("mine");
  expect(paramsOf("rules.ask")).toEqual([{ text: "archive deals" }]);

  fail = false;
  fireEvent.click(screen.getByRole("button", { name: "Fill in the rule" }));
  await waitFor(() => expect((screen.getByRole("textbox", { name: "When" }) as HTMLInputElement).value).toBe("from:d@x.co"));
  expect((screen.getByRole("combobox", { name: "Move" }) as HTMLInputElement).value).toBe("archive");
  expect((screen.getByRole("textbox", { name: "Name" }) as HTMLInputElement).value).toBe("Deals");
  expect(sidecar.callsOf("rules.create")).toBe(0);
});

test("Escape closes the form without reaching the page, so Settings stay open", async () => {
  answer([rule(1, "A")]);
  renderPage();
  fireEvent.click(await screen.findByRole("button", { name: "Edit" }));
  const seen = vi.fn();
  window.addEventListener("keydown", seen);
  const query = screen.getByRole("textbox", { name: "When" });
  expect((query as HTMLInputElement).value).toBe("from:a@x.co");
  fireEvent.keyDown(query, { key: "Escape" });
  window.removeEventListener("keydown", seen);
  expect(seen).not.toHaveBeenCalled();
  expect(screen.queryByRole("textbox", { name: "When" })).toBeNull();
  expect(screen.getByText("A")).toBeTruthy();
  expect(sidecar.callsOf("rules.preview")).toBe(0);
});

test("unmuting the last muted conversation removes the section", async () => {
  answer([], {
    "mutes.list": () => [{ threadId: "t1", subject: "", from: "Ann", mutedAt: Date.now() - 60_000 }],
    "threads.mute": () => ({ errors: [] }),
  });
  renderPage();
  expect(await screen.findByText("(no subject)")).toBeTruthy();
  fireEvent.click(screen.getByRole("button", { name: "Unmute" }));
  expect(paramsOf("threads.mute")).toEqual([{ threadIds: ["t1"], on: false }]);
  await waitFor(() => expect(screen.queryByText("Muted conversations")).toBeNull());
});
