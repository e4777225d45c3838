// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { autoTranslateStore, readLanguagesStore, translateToStore } from "../core/preferences";
import type { FakeSidecar } from "../core/sidecar/fakeSidecar";
import type { TranslateResult } from "./readerSidecar";

vi.mock("../core/sidecar/client", async (importOriginal) => {
  const real = await importOriginal<typeof import("../core/sidecar/client")>();
  const { FakeSidecar } = await import("../core/sidecar/fakeSidecar");
  return { ...real, sidecar: new FakeSidecar() };
});

const sidecar = (await import("../core/sidecar")).sidecar as unknown as FakeSidecar;
const {
  readLanguages,
  setAutoTranslate,
  setReadLanguages,
  setTranslateTarget,
  systemLanguageName,
  translateTarget,
  translateText,
  translatedEvent,
  translationLanguages,
} = await import("./translation");

const stores = [translateToStore, autoTranslateStore, readLanguagesStore];

function pageLanguage(language: string) {
  vi.spyOn(navigator, "language", "get").mockReturnValue(language);
}

beforeEach(() => {
  localStorage.clear();
  for (const store of stores) store.reload();
  sidecar.reset();
  sidecar.setConn("connected");
});

afterEach(() => {
  vi.restoreAllMocks();
  expect(sidecar.unexpected).toEqual([]);
});

describe("preferences", () => {
  test.each([
    ["fi-FI", "Finnish"],
    ["de", "German"],
    ["pt-BR", "Portuguese"],
    ["", "English"],
    ["zz-ZZ", "English"],
  ])("a page language of %j names the system language %s", (language, name) => {
    pageLanguage(language);
    expect(systemLanguageName()).toBe(name);
  });

  test.each<[string, string, Record<string, string>, string[]]>([
    ["nothing stored, page in Finnish", "fi-FI", {}, ["Finnish", "English"]],
    ["English as the target, nothing else stored", "fi-FI", { "quillpost.translateTo": "English" }, ["English"]],
    [
      "German as the target with German and English read",
      "en-US",
      { "quillpost.translateTo": "German", "quillpost.readLanguages": '["German","English"]' },
      ["German", "English"],
    ],
    ["a stored list drops what is not a text", "en-US", { "quillpost.readLanguages": '["Swedish",7,null,"French"]' }, ["English", "Swedish", "French"]],
    ["a stored value that is not a list gives the default", "sv-SE", { "quillpost.readLanguages": '{"a":1}' }, ["Swedish", "English"]],
    ["a stored list that is not JSON gives the default", "sv-SE", { "quillpost.readLanguages": "[oops" }, ["Swedish", "English"]],
  ])("readLanguages: %s", (_case, language, stored, expected) => {
    pageLanguage(language);
    for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
    expect(readLanguages()).toEqual(expected);
  });

  test("setters keep the value in memory, store it and tell subscribers", () => {
    pageLanguage("fi-FI");
    const heard = vi.fn();
    const stop = translateToStore.subscribe(heard);
    setTranslateTarget("Japanese");
    expect(translateTarget()).toBe("Japanese");
    expect(localStorage.getItem("quillpost.translateTo")).toBe("Japanese");
    setTranslateTarget(null);
    expect(translateTarget()).toBe("Finnish");
    expect(localStorage.getItem("quillpost.translateTo")).toBeNull();
    expect(heard).toHaveBeenCalledTimes(2);
    stop();

    setAutoTranslate(true);
    expect(localStorage.getItem("quillpost.autoTranslate")).toBe("1");
    setReadLanguages(["Swedish"]);
    expect(localStorage.getItem("quillpost.readLanguages")).toBe('["Swedish"]');
    expect(readLanguages()).toEqual(["Finnish", "Swedish"]);
  });

  test.each<[string, Record<string, string>, boolean]>([
    ["on, with a list", { "quillpost.autoTranslate": "1", "quillpost.readLanguages": '["German"]' }, true],
    ["on, with no list", { "quillpost.autoTranslate": "1" }, true],
    ["on, with a list that is not JSON", { "quillpost.autoTranslate": "1", "quillpost.readLanguages": "[oops" }, false],
    ["stored as anything but 1", { "quillpost.autoTranslate": "true" }, false],
  ])("automatic translation %s", (_case, stored, on) => {
    for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
    expect(autoTranslateStore.get()).toBe(on);
  });

  test("the target languages on offer", () => {
    expect(translationLanguages).toHaveLength(19);
    expect(translationLanguages[0]).toBe("Arabic");
    expect(translationLanguages.at(-1)).toBe("Ukrainian");
  });
});

describe("translateText", () => {
  const german: TranslateResult = { from: "German", same: false, text: "Hello Maya,\n\nthanks   for the quote.", cut: false };
  let notices: unknown[];
  const onNotice = (event: Event) => notices.push((event as CustomEvent).detail);

  beforeEach(() => {
    notices = [];
    window.addEventListener(translatedEvent, onNotice);
    setTranslateTarget("English");
  });
  afterEach(() => window.removeEventListener(translatedEvent, onNotice));

  const answer = (result: (params: Record<string, unknown> | undefined) => TranslateResult) =>
    sidecar.answer({ "ai.translate": (params) => result(params) });

  test("one request per message and target; a new target asks again", async () => {
    answer((p) => ({ ...german, text: `to ${String(p!.to)}` }));
    expect(await translateText("Hallo Maya", "cache-1")).toEqual({ ...german, text: "to English" });
    expect(await translateText("Hallo Maya", "cache-1")).toEqual({ ...german, text: "to English" });
    expect(sidecar.calls.filter((c) => c.method === "ai.translate").map((c) => c.params)).toEqual([
      { text: "Hallo Maya", to: "English", messageId: "cache-1" },
    ]);
    expect(notices).toEqual([{ from: "German", text: "to English" }]);

    setTranslateTarget("French");
    expect((await translateText("Hallo Maya", "cache-1")).text).toBe("to French");
    expect(sidecar.callsOf("ai.translate")).toBe(2);
  });

  test.each([
    ["already in the target", { from: "English", same: true, text: "Hello", cut: false }],
    ["a blank translation", { from: "German", same: false, text: " \n ", cut: false }],
  ])("%s is cached but not announced", async (_case, result) => {
    answer(() => result);
    const id = `quiet-${_case}`;
    expect(await translateText("Hello", id)).toEqual(result);
    expect(await translateText("Hello", id)).toEqual(result);
    expect(sidecar.callsOf("ai.translate")).toBe(1);
    expect(notices).toEqual([]);
  });

  test("a selected passage is sent without a message id, every time, and never announced", async () => {
    answer(() => german);
    await translateText("Hallo");
    await translateText("Hallo");
    expect(sidecar.calls.map((c) => c.params)).toEqual([
      { text: "Hallo", to: "English" },
      { text: "Hallo", to: "English" },
    ]);
    expect(notices).toEqual([]);
  });

  test("the notice holds the translation with white space made single and cut to 300 characters", async () => {
    const long = `  Dear   Maya,\n\n${"word ".repeat(100)}`;
    answer(() => ({ ...german, text: long }));
    await translateText("Lange Nachricht", "long-1");
    const notice = notices[0] as { from: string; text: string };
    expect(notice.from).toBe("German");
    expect(notice.text).toHaveLength(300);
    expect(notice.text.startsWith("Dear Maya, word word")).toBe(true);
  });

  test("a failure rejects with the engine's text and is neither cached nor announced", async () => {
    sidecar.answer({
      "ai.translate": () => {
        throw new Error("The provider rejected the key.");
      },
    });
    await expect(translateText("Hallo", "fails-1")).rejects.toThrow("The provider rejected the key.");
    answer(() => german);
    expect((await translateText("Hallo", "fails-1")).from).toBe("German");
    expect(sidecar.callsOf("ai.translate")).toBe(2);
    expect(notices).toHaveLength(1);
  });
});
