// @vitest-environment jsdom
import { describe, expect, test, vi } from "vitest";
import { inviteAnswerEvent } from "../../calendar/invitation";
import { thread } from "../testFixtures";
import { handleScreenKey, nextSplit, type ScreenKeyHost, type ScreenKeyModel } from "./screenKeys";
import type { ScreenLayer } from "./screenLayers";

// Just what the key handler reads of the screen's model.
function fakeBox(selected: number) {
  const state = { shown: [thread("a"), thread("b")], selected, checked: { ids: new Set<string>() }, view: { kind: "inbox" }, searchText: "" };
  return { getState: () => state, canModify: true, moveSelection: vi.fn(), select: vi.fn(), clearChecked: vi.fn() } as unknown as ScreenKeyModel;
}

const host = (more: Partial<ScreenKeyHost> = {}): ScreenKeyHost => ({
  fullView: false,
  setFullView: vi.fn(),
  onSnooze: vi.fn(),
  ...more,
});

function press(box: ScreenKeyModel, h: ScreenKeyHost, init: KeyboardEventInit, target: EventTarget = document.body): KeyboardEvent {
  const event = new KeyboardEvent("keydown", { ...init, cancelable: true });
  Object.defineProperty(event, "target", { value: target });
  handleScreenKey(box, h, event);
  return event;
}

test.each([
  ["A", "accepted"],
  ["M", "tentative"],
  ["D", "declined"],
])("shift+%s answers the open thread's invitation with %s", (key, answer) => {
  const heard: unknown[] = [];
  const listen = (e: Event) => heard.push((e as CustomEvent).detail);
  window.addEventListener(inviteAnswerEvent, listen);
  try {
    const event = press(fakeBox(0), host(), { key, shiftKey: true });
    expect(event.defaultPrevented).toBe(true);
    expect(heard).toEqual([answer]);
    // Without an open thread the key does nothing.
    press(fakeBox(-1), host(), { key, shiftKey: true });
    expect(heard).toEqual([answer]);
  } finally {
    window.removeEventListener(inviteAnswerEvent, listen);
  }
});

test("the refresh key asks for new mail, also from a text field; a plain letter in a field is typed", () => {
  const onRefresh = vi.fn();
  const box = fakeBox(0);
  const field = document.createElement("input");
  press(box, host({ onRefresh }), { key: "N", shiftKey: true, ctrlKey: true }, field);
  expect(onRefresh).toHaveBeenCalledTimes(1);
  press(box, host({ onRefresh }), { key: "j" }, field);
  expect(box.moveSelection).not.toHaveBeenCalled();
});

test("the palette key works from a text field; the help key opens the sheet only outside one", () => {
  const onTogglePalette = vi.fn();
  const onToggleSheet = vi.fn();
  const box = fakeBox(0);
  const field = document.createElement("input");
  const h = host({ onTogglePalette, onToggleSheet });
  expect(press(box, h, { key: "k", ctrlKey: true }, field).defaultPrevented).toBe(true);
  expect(onTogglePalette).toHaveBeenCalledTimes(1);
  press(box, h, { key: "?", shiftKey: true }, field);
  expect(onToggleSheet).not.toHaveBeenCalled();
  press(box, h, { key: "?", shiftKey: true });
  expect(onToggleSheet).toHaveBeenCalledTimes(1);
  // While the palette is open, list keys and the sheet wait.
  press(box, host({ onToggleSheet, paletteOpen: true }), { key: "?", shiftKey: true });
  press(box, host({ paletteOpen: true }), { key: "j" });
  expect(onToggleSheet).toHaveBeenCalledTimes(1);
  expect(box.moveSelection).not.toHaveBeenCalled();
});

test("holding the refresh key down fetches once", () => {
  const onRefresh = vi.fn();
  const box = fakeBox(0);
  press(box, host({ onRefresh }), { key: "N", shiftKey: true, ctrlKey: true });
  const held = press(box, host({ onRefresh }), { key: "N", shiftKey: true, ctrlKey: true, repeat: true });
  expect(onRefresh).toHaveBeenCalledTimes(1);
  expect(held.defaultPrevented).toBe(true);
});

describe("nextSplit", () => {
  const all = { kind: "inbox" } as const;
  const receipts = { kind: "category", id: "receipts", inArrivals: true } as const;
  const other = { kind: "category", id: "other", inArrivals: true } as const;
  const splits = [all, receipts, other];
  test.each([
    ["forward from the first", all, false, false, receipts],
    ["forward wraps round", other, false, false, all],
    ["back wraps round", all, false, true, other],
    ["a folder goes to the first", { kind: "starred" } as const, false, false, all],
    ["a search goes to the first", receipts, true, false, all],
  ])("%s", (_name, view, searching, back, expected) => {
    expect(nextSplit(splits, view, searching, back)).toEqual(expected);
  });
  test("no splits, no move", () => expect(nextSplit([], all, false, false)).toBeUndefined());
});

test("Tab changes the split unless a composer or menu keeps it for the page", () => {
  const box = fakeBox(0);
  const state = box.getState() as unknown as Record<string, unknown>;
  state.view = { kind: "inbox" };
  state.searchText = "";
  (box as unknown as Record<string, unknown>).changeView = vi.fn();
  const receipts = { kind: "category", id: "receipts", inArrivals: true } as const;
  const splitViews = [{ kind: "inbox" } as const, receipts];
  const kept = press(box, host({ splitViews, tabLeftToPage: true }), { key: "Tab" });
  expect(kept.defaultPrevented).toBe(false);
  expect(box.changeView).not.toHaveBeenCalled();
  expect(press(box, host({ splitViews }), { key: "Tab" }).defaultPrevented).toBe(true);
  expect(box.changeView).toHaveBeenCalledWith(receipts);
});

describe("a modal dialog from outside the screen (What's new) has the keys", () => {
  const withDialog = (run: (dialog: HTMLElement) => void) => {
    const dialog = document.createElement("div");
    dialog.setAttribute("role", "dialog");
    dialog.setAttribute("aria-modal", "true");
    const close = document.createElement("button");
    dialog.append(close);
    document.body.append(dialog);
    try {
      run(close);
    } finally {
      dialog.remove();
    }
  };
  test.each([
    { name: "Tab, which would switch splits", init: { key: "Tab" } },
    { name: "Enter, which would open full view", init: { key: "Enter" } },
    { name: "j, which would move the selection", init: { key: "j" } },
    { name: "Escape, which would leave full view", init: { key: "Escape" } },
  ])("$name: untouched, inside the dialog or with the focus left on the page", ({ init }) => {
    withDialog((close) => {
      for (const target of [close, document.body]) {
        const box = fakeBox(0);
        (box as unknown as Record<string, unknown>).changeView = vi.fn();
        const h = host({ fullView: true, splitViews: [{ kind: "inbox" }, { kind: "category", id: "receipts", inArrivals: true }] });
        const event = press(box, h, init, target);
        expect(event.defaultPrevented).toBe(false);
        expect(box.changeView).not.toHaveBeenCalled();
        expect(box.moveSelection).not.toHaveBeenCalled();
        expect(h.setFullView).not.toHaveBeenCalled();
      }
    });
  });

  test("the screen's own palette still closes on Escape", () => {
    withDialog(() => {
      const onTogglePalette = vi.fn();
      press(fakeBox(0), host({ paletteOpen: true, onTogglePalette }), { key: "Escape" }, document.body);
      expect(onTogglePalette).toHaveBeenCalledTimes(1);
    });
  });
});

describe("Settings over the screen", () => {
  test("the settings key opens and closes them, also from a text field, closing the palette first", () => {
    const onToggleSettings = vi.fn();
    const onTogglePalette = vi.fn();
    const input = document.createElement("input");
    const event = press(fakeBox(0), host({ onToggleSettings, paletteOpen: true, onTogglePalette }), { key: ",", ctrlKey: true }, input);
    expect(event.defaultPrevented).toBe(true);
    expect(onTogglePalette).toHaveBeenCalledTimes(1);
    expect(onToggleSettings).toHaveBeenCalledTimes(1);
    press(fakeBox(0), host({ onToggleSettings, settingsOpen: true }), { key: ",", ctrlKey: true });
    expect(onToggleSettings).toHaveBeenCalledTimes(2);
  });

  test("Escape closes them before a composer; the list's keys and compose rest while they are open", () => {
    const box = fakeBox(0);
    const onToggleSettings = vi.fn();
    const onCloseComposer = vi.fn();
    const onCompose = vi.fn();
    const h = host({ settingsOpen: true, onToggleSettings, onCloseComposer, onCompose });
    expect(press(box, h, { key: "Escape" }).defaultPrevented).toBe(true);
    expect(onToggleSettings).toHaveBeenCalledTimes(1);
    expect(onCloseComposer).not.toHaveBeenCalled();
    press(box, h, { key: "j" });
    press(box, h, { key: "n", ctrlKey: true });
    expect(box.moveSelection).not.toHaveBeenCalled();
    expect(onCompose).not.toHaveBeenCalled();
  });

  test("Escape inside a dialog over Settings stays with the dialog", () => {
    const onToggleSettings = vi.fn();
    const dialog = document.createElement("div");
    dialog.setAttribute("role", "dialog");
    const field = document.createElement("input");
    dialog.append(field);
    press(fakeBox(0), host({ settingsOpen: true, onToggleSettings }), { key: "Escape" }, field);
    expect(onToggleSettings).not.toHaveBeenCalled();
  });
});

test("the undo key undoes and consumes the key only when something was undone; trash takes the checked threads first", () => {
  const state = { shown: [thread("a"), thread("b")], selected: 0, checked: { ids: new Set<string>(["b"]) }, view: { kind: "inbox" }, searchText: "" };
  let undone = true;
  const box = {
    getState: () => state,
    canModify: true,
    undo: vi.fn(() => undone),
    trashAt: vi.fn(),
    trashChecked: vi.fn(),
  } as unknown as ScreenKeyModel;
  expect(press(box, host(), { key: "z", ctrlKey: true }).defaultPrevented).toBe(true);
  undone = false;
  expect(press(box, host(), { key: "z", ctrlKey: true }).defaultPrevented).toBe(false);
  expect(box.undo).toHaveBeenCalledTimes(2);
  // In a text field the field keeps its own undo.
  press(box, host(), { key: "z", ctrlKey: true }, document.createElement("input"));
  expect(box.undo).toHaveBeenCalledTimes(2);
  press(box, host(), { key: "Delete" });
  expect(box.trashChecked).toHaveBeenCalledTimes(1);
  expect(box.trashAt).not.toHaveBeenCalled();
});

test("Escape closes an open thread menu before anything else", () => {
  const onCloseMenu = vi.fn();
  const box = fakeBox(0);
  const event = press(box, host({ onCloseMenu }), { key: "Escape" });
  expect(onCloseMenu).toHaveBeenCalledTimes(1);
  expect(event.defaultPrevented).toBe(true);
  expect(box.select).not.toHaveBeenCalled();
});

describe("the search dialog", () => {
  test("its key opens and closes it from anywhere and closes the palette; the palette key closes it", () => {
    const onToggleSearch = vi.fn();
    const onTogglePalette = vi.fn();
    const field = document.createElement("input");
    const event = press(fakeBox(0), host({ onToggleSearch, paletteOpen: true, onTogglePalette }), { key: "f", ctrlKey: true }, field);
    expect(event.defaultPrevented).toBe(true);
    expect(onTogglePalette).toHaveBeenCalledTimes(1);
    expect(onToggleSearch).toHaveBeenCalledTimes(1);
    press(fakeBox(0), host({ onToggleSearch, searchOpen: true, onTogglePalette }), { key: "k", ctrlKey: true }, field);
    expect(onToggleSearch).toHaveBeenCalledTimes(2);
    expect(onTogglePalette).toHaveBeenCalledTimes(2);
  });

  test("while it is open Escape closes it and the list, compose and reply keys rest", () => {
    const onToggleSearch = vi.fn();
    const onCompose = vi.fn();
    const onReply = vi.fn();
    const box = fakeBox(0);
    const h = host({ searchOpen: true, onToggleSearch, onCompose, onReply, fullView: true });
    for (const init of [{ key: "j" }, { key: "c" }, { key: "r" }]) press(box, h, init);
    expect(box.moveSelection).not.toHaveBeenCalled();
    expect(onCompose).not.toHaveBeenCalled();
    expect(onReply).not.toHaveBeenCalled();
    expect(press(box, h, { key: "Escape" }).defaultPrevented).toBe(true);
    expect(onToggleSearch).toHaveBeenCalledTimes(1);
    expect(h.setFullView).not.toHaveBeenCalled();
  });
});

// Open layers as the screen's registry answers for them.
function fakeLayers(open: Partial<Record<ScreenLayer, () => void>>): NonNullable<ScreenKeyHost["layers"]> {
  return { isOpen: (name) => name in open, closer: (name) => open[name] };
}

describe("Escape: the first open thing of the chain closes", () => {
  const layerRows: ScreenLayer[] = [
    "prompt", "snooze", "followUp", "threadMenu", "iconPicker", "accountMenu", "sidebarMenu", "overflowMenu", "smartFolder",
  ];
  // Everything from `row` on is open at once, so each case also shows that
  // the rows after it wait.
  function from(row: number) {
    const calls: number[] = [];
    const spy = (n: number) => () => void calls.push(n);
    const open: Partial<Record<ScreenLayer, () => void>> = {};
    layerRows.forEach((name, i) => {
      if (i + 1 >= row) open[name] = spy(i + 1);
    });
    if (row <= 13) open.addAccount = spy(13);
    const state = { shown: [thread("a"), thread("b")], selected: 0, checked: { ids: new Set(row <= 17 ? ["a"] : []) }, view: { kind: "inbox" }, searchText: "" };
    const box = { getState: () => state, canModify: true, clearChecked: spy(17), select: spy(18) } as unknown as ScreenKeyModel;
    const h = host({
      layers: fakeLayers(open),
      paletteOpen: row <= 10,
      onTogglePalette: spy(10),
      searchOpen: row <= 11,
      onToggleSearch: spy(11),
      sheetOpen: row <= 12,
      onToggleSheet: spy(12),
      settingsOpen: row <= 14,
      onToggleSettings: spy(14),
      onCloseComposer: row <= 15 ? spy(15) : undefined,
      fullView: row <= 16,
      setFullView: spy(16),
    });
    return { box, h, calls };
  }

  test.each([
    [1, true], [2, true], [3, true], [4, true], [5, true], [6, true], [7, true], [8, true], [9, true],
    [10, true], [11, true], [12, true], [13, false], [14, true], [15, true], [16, true], [17, false], [18, false],
  ])("row %i acts alone (default prevented: %s)", (row, prevents) => {
    const { box, h, calls } = from(row);
    const event = press(box, h, { key: "Escape" });
    // The add-account dialog answers the key itself; nothing behind it closes.
    expect(calls).toEqual(row === 13 ? [] : [row]);
    expect(event.defaultPrevented).toBe(prevents);
  });

  test("the last row waits while the focus is in a text field; a dialog or the week page keeps its own Escape", () => {
    const { box, h, calls } = from(18);
    press(box, h, { key: "Escape" }, document.createElement("input"));
    const dialog = document.createElement("div");
    dialog.setAttribute("role", "dialog");
    const inside = document.createElement("button");
    dialog.append(inside);
    press(from(1).box, from(1).h, { key: "Escape" }, inside);
    press(box, { ...h, weekOpen: true }, { key: "Escape" });
    expect(calls).toEqual([]);
  });
});

describe("what holds the keys", () => {
  const splitViews = [{ kind: "inbox" } as const, { kind: "category", id: "receipts", inArrivals: true } as const];
  function tabBox() {
    const box = fakeBox(0);
    (box as unknown as Record<string, unknown>).changeView = vi.fn();
    return box;
  }

  test.each(["prompt", "threadMenu", "sidebarMenu", "overflowMenu", "iconPicker", "accountMenu", "smartFolder", "snooze", "followUp"] as const)(
    "Tab moves the focus as usual while the %s is open",
    (name) => {
      const box = tabBox();
      const event = press(box, host({ splitViews, layers: fakeLayers({ [name]: vi.fn() }) }), { key: "Tab" });
      expect(event.defaultPrevented).toBe(false);
      expect(box.changeView).not.toHaveBeenCalled();
    },
  );

  test("Shift+Tab goes back through the splits; Tab with Ctrl is left alone", () => {
    const box = tabBox();
    expect(press(box, host({ splitViews }), { key: "Tab", shiftKey: true }).defaultPrevented).toBe(true);
    expect(box.changeView).toHaveBeenLastCalledWith(splitViews[1]);
    press(box, host({ splitViews }), { key: "Tab", ctrlKey: true });
    expect(box.changeView).toHaveBeenCalledTimes(1);
  });

  test.each(["prompt", "smartFolder", "snooze", "followUp", "addAccount"] as const)(
    "while the %s dialog is open the list, compose and help keys rest; the palette key still works",
    (name) => {
      const box = fakeBox(0);
      const onCompose = vi.fn();
      const onToggleSheet = vi.fn();
      const onTogglePalette = vi.fn();
      const h = host({ layers: fakeLayers({ [name]: vi.fn() }), onCompose, onToggleSheet, onTogglePalette });
      for (const init of [{ key: "j" }, { key: "n", ctrlKey: true }, { key: "?", shiftKey: true }]) press(box, h, init);
      expect(box.moveSelection).not.toHaveBeenCalled();
      expect(onCompose).not.toHaveBeenCalled();
      expect(onToggleSheet).not.toHaveBeenCalled();
      press(box, h, { key: "k", ctrlKey: true });
      expect(onTogglePalette).toHaveBeenCalledTimes(1);
    },
  );

  test("while the week page is open the list keys and the composer keys rest; the palette and help keys work", () => {
    const box = fakeBox(0);
    const onCompose = vi.fn();
    const onReply = vi.fn();
    const onToggleSheet = vi.fn();
    const onTogglePalette = vi.fn();
    const h = host({ weekOpen: true, onCompose, onReply, onToggleSheet, onTogglePalette });
    for (const init of [{ key: "j" }, { key: "n", ctrlKey: true }, { key: "r", ctrlKey: true }]) press(box, h, init);
    expect(box.moveSelection).not.toHaveBeenCalled();
    expect(onCompose).not.toHaveBeenCalled();
    expect(onReply).not.toHaveBeenCalled();
    press(box, h, { key: "?", shiftKey: true });
    press(box, h, { key: "k", ctrlKey: true });
    expect(onToggleSheet).toHaveBeenCalledTimes(1);
    expect(onTogglePalette).toHaveBeenCalledTimes(1);
  });

  test("reply with nothing selected does nothing and leaves the key's default", () => {
    const onReply = vi.fn();
    const event = press(fakeBox(-1), host({ onReply }), { key: "r", ctrlKey: true });
    press(fakeBox(0), host({ onReply }), { key: "r", ctrlKey: true });
    expect(onReply).toHaveBeenCalledTimes(1);
    expect(event.defaultPrevented).toBe(false);
  });
});
