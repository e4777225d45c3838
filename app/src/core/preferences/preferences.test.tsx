import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { act, cleanup, render, screen } from "@testing-library/react";
import {
  accountFilterStore,
  booleanPreference,
  calendarPrefsStore,
  closedRemindersRecord,
  dockBadgeStore,
  keymapStore,
  layoutStore,
  migrateStorageKeys,
  picksToldStore,
  rowPrefsStore,
  schemeStore,
  themeChoiceStore,
  translateTarget,
  defaultTranslateTarget,
  viewsUnreadOnlyStore,
  type Store,
} from ".";

const touched: { reload(): void }[] = [
  accountFilterStore, calendarPrefsStore, dockBadgeStore, keymapStore, layoutStore,
  picksToldStore, rowPrefsStore, schemeStore, themeChoiceStore, viewsUnreadOnlyStore,
];

beforeEach(() => localStorage.clear());
afterEach(() => {
  cleanup();
  localStorage.clear();
  for (const store of touched) store.reload();
});

function stored(key: string, value: string) {
  localStorage.setItem(key, value);
}

describe("moving keys of the older prefix", () => {
  test("an old key moves when the new one is absent, and the store reads it on the same start", () => {
    stored("tallvox.theme", "light");
    stored("tallvox.layout", '{"foldersWidth":240}');
    migrateStorageKeys();
    expect(localStorage.getItem("quillpost.theme")).toBe("light");
    expect(localStorage.getItem("tallvox.theme")).toBeNull();
    expect(localStorage.length).toBe(2);
    expect(themeChoiceStore.get()).toBe("light");
    expect(layoutStore.get().foldersWidth).toBe(240);
  });

  test("a value already under the new key wins; the old key goes all the same", () => {
    stored("tallvox.theme", "light");
    stored("quillpost.theme", "dark");
    migrateStorageKeys();
    expect(localStorage.getItem("quillpost.theme")).toBe("dark");
    expect(localStorage.getItem("tallvox.theme")).toBeNull();
  });

  test("the bare old prefix becomes the bare new one; other keys stay", () => {
    stored("tallvox.", "x");
    stored("other", "y");
    migrateStorageKeys();
    expect(localStorage.getItem("quillpost.")).toBe("x");
    expect(localStorage.getItem("other")).toBe("y");
  });

  test("a failure stops the move quietly; the rest moves at the next start", () => {
    stored("tallvox.a", "1");
    stored("tallvox.b", "2");
    const setItem = vi.spyOn(Storage.prototype, "setItem").mockImplementationOnce(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    expect(() => migrateStorageKeys()).not.toThrow();
    setItem.mockRestore();
    migrateStorageKeys();
    expect([localStorage.getItem("quillpost.a"), localStorage.getItem("quillpost.b")]).toEqual(["1", "2"]);
    expect(localStorage.getItem("tallvox.a")).toBeNull();
  });
});

describe("storage that refuses every access", () => {
  beforeEach(() => {
    for (const method of ["getItem", "setItem", "removeItem", "key"] as const) {
      vi.spyOn(Storage.prototype, method).mockImplementation(() => {
        throw new DOMException("denied", "SecurityError");
      });
    }
  });

  test("stores start at their defaults and setters still change the value and tell listeners", () => {
    expect(themeChoiceStore.get()).toBe("system");
    expect(layoutStore.get()).toEqual({ foldersWidth: 190, listFraction: 0.5, composeFraction: 0.5, railMode: "full" });
    expect(viewsUnreadOnlyStore.get()).toBe(true);
    const heard = vi.fn();
    viewsUnreadOnlyStore.subscribe(heard);
    expect(() => viewsUnreadOnlyStore.set(false)).not.toThrow();
    expect(viewsUnreadOnlyStore.get()).toBe(false);
    expect(heard).toHaveBeenCalledTimes(1);
    expect(() => themeChoiceStore.set("system")).not.toThrow();
    expect(() => migrateStorageKeys()).not.toThrow();
  });
});

describe("reading stored values", () => {
  const cases: [string, string, string | null, () => unknown, unknown][] = [
    ["booleanPreference off with \"yes\"", "quillpost.t1", "yes", () => booleanPreference("quillpost.t1", false).get(), true],
    ["booleanPreference on with \"0\"", "quillpost.t2", "0", () => booleanPreference("quillpost.t2", true).get(), false],
    ["booleanPreference absent", "quillpost.t3", null, () => booleanPreference("quillpost.t3", true).get(), true],
    ["accountFilter 0", "quillpost.accountFilter", "0", () => accountFilterStore.get(), null],
    ["accountFilter -3", "quillpost.accountFilter", "-3", () => accountFilterStore.get(), null],
    ["accountFilter 2.5", "quillpost.accountFilter", "2.5", () => accountFilterStore.get(), null],
    ["accountFilter 7", "quillpost.accountFilter", "7", () => accountFilterStore.get(), 7],
    ["scheme not in the list", "quillpost.scheme", "neon", () => schemeStore.get(), "stone"],
    ["scheme sage", "quillpost.scheme", "sage", () => schemeStore.get(), "sage"],
    ["theme of another word", "quillpost.theme", "sepia", () => themeChoiceStore.get(), "system"],
    ["dockBadge of another text", "quillpost.dockBadge", "2", () => dockBadgeStore.get(), "count"],
    ["dockBadge 0", "quillpost.dockBadge", "0", () => dockBadgeStore.get(), "off"],
    ["viewsUnreadOnly of another text", "quillpost.viewsUnreadOnly", "no", () => viewsUnreadOnlyStore.get(), true],
    ["layout collapsed without a rail mode", "quillpost.layout", '{"foldersCollapsed":true,"listFraction":"x"}',
      () => layoutStore.get(), { foldersWidth: 190, listFraction: 0.5, composeFraction: 0.5, railMode: "hidden" }],
    ["layout with a rail mode wins over collapsed", "quillpost.layout", '{"foldersCollapsed":true,"railMode":"icons"}',
      () => layoutStore.get().railMode, "icons"],
    ["rowPrefs flags by their defaults", "quillpost.rowPrefs", '{"labels":false,"account":"no","lines":1,"conversation":true}',
      () => rowPrefsStore.get(), { labels: false, account: true, lines: false, conversation: true }],
    ["keymap entries of the wrong type", "quillpost.keymap", '{"archive":["e",3],"star":"s"}',
      () => keymapStore.get(), { archive: ["e"] }],
    ["keymap that is not JSON", "quillpost.keymap", "{", () => keymapStore.get(), {}],
    ["calendarPrefs field by field", "quillpost.calendarPrefs", '{"hidden":["a",1],"weekNumbers":false,"secondZone":"","lastAccount":"3"}',
      () => calendarPrefsStore.get(),
      { hidden: ["a"], colours: {}, hideWeekends: false, dockDetails: false, lastAccount: null, secondZone: null, weekNumbers: false }],
  ];
  test.each(cases)("%s", (_name, key, text, read, expected) => {
    if (text !== null) stored(key, text);
    expect(read()).toEqual(expected);
  });
});

describe("writing", () => {
  test("the default choices remove their keys", () => {
    themeChoiceStore.set("dark");
    schemeStore.set("plum");
    expect([localStorage.getItem("quillpost.theme"), localStorage.getItem("quillpost.scheme")]).toEqual(["dark", "plum"]);
    themeChoiceStore.set("system");
    schemeStore.set("stone");
    accountFilterStore.set(null);
    expect(localStorage.length).toBe(0);
  });

  test("a list of 201 reported picks keeps the newest 200", () => {
    const picks = Array.from({ length: 201 }, (_, i) => `p${i}:booked`);
    picksToldStore.set(picks);
    const kept = JSON.parse(localStorage.getItem("quillpost.picksTold")!) as string[];
    expect(kept).toHaveLength(200);
    expect(kept[0]).toBe("p1:booked");
    expect(picksToldStore.get()).toEqual(kept);
  });

  test("reminder keys older than two days are dropped on read and write", () => {
    const day = 24 * 60 * 60 * 1000;
    const now = 10 * day;
    stored("quillpost.closedReminders", JSON.stringify({ old: now - 2 * day, fresh: now - day, bad: "x" }));
    expect(closedRemindersRecord.recent(now)).toEqual(new Set(["fresh"]));
    closedRemindersRecord.remember(["new"], now);
    expect(JSON.parse(localStorage.getItem("quillpost.closedReminders")!)).toEqual({ fresh: now - day, new: now });
  });
});

test("a component showing a store renders again after its setter runs", () => {
  function Badge({ store }: { store: Store<"count" | "dot" | "off"> }) {
    return <p>badge {store.use()}</p>;
  }
  render(<Badge store={dockBadgeStore} />);
  expect(screen.getByText("badge count")).toBeTruthy();
  act(() => dockBadgeStore.set("dot"));
  expect(screen.getByText("badge dot")).toBeTruthy();
  expect(localStorage.getItem("quillpost.dockBadge")).toBe("dot");
});

test("the translation target defaults to the page language's English name", () => {
  expect(defaultTranslateTarget("de-AT")).toBe("German");
  expect(defaultTranslateTarget("")).toBe("English");
  expect(defaultTranslateTarget("zz")).toBe("English");
  expect(translateTarget("Italian")).toBe("Italian");
});
