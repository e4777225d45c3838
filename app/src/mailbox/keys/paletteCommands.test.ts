// @vitest-environment jsdom
import { describe, expect, it, vi } from "vitest";
import { aiFeaturesOff, type AccountInfo, type ThreadSummary } from "../api";
import { paletteCommands, type PaletteContext } from "./paletteCommands";

const thread = (id: string, extra: Partial<ThreadSummary> = {}): ThreadSummary => ({
  id,
  account_id: 1,
  last_message_at: 0,
  unread: 0,
  ...extra,
});

function context(patch: Partial<PaletteContext> = {}, state: Partial<PaletteContext["state"]> = {}): PaletteContext {
  const noop = () => {};
  return {
    state: {
      shown: [],
      selected: -1,
      view: { kind: "inbox" },
      inboxCache: [],
      accounts: [],
      folders: [],
      categories: [],
      snoozedCount: 0,
      ai: aiFeaturesOff,
      flags: { unreadOnly: false, viewsUnreadOnly: false, attachmentsOnly: false, accountFilter: null },
      ...state,
    },
    canSend: true,
    canModify: true,
    dayPanelShown: false,
    theme: "light",
    remoteImagesLoad: true,
    checkAll: noop,
    compose: noop,
    reply: noop,
    archiveAt: noop,
    trashAt: noop,
    snooze: noop,
    star: noop,
    refresh: noop,
    translate: noop,
    whatsNew: noop,
    toggleDayPanel: noop,
    toggleTheme: noop,
    toggleRemoteImages: noop,
    setUnreadOnly: noop,
    setViewsUnreadOnly: noop,
    setAttachmentsOnly: noop,
    changeView: noop,
    categorize: noop,
    resort: noop,
    eventFromEmail: noop,
    addAccount: noop,
    newView: noop,
    newFolder: noop,
    ...patch,
  };
}

const ids = (c: PaletteContext) => paletteCommands(c).map((e) => e.id);
const byId = (c: PaletteContext, id: string) => paletteCommands(c).find((e) => e.id === id);

describe("paletteCommands", () => {
  it("opens Settings where it stands, or on the Rules page", () => {
    const openSettings = vi.fn();
    const c = context({ openSettings });
    const open = byId(c, "settings")!;
    expect(open.label).toBe("Open settings");
    expect(open.hint).toBe("Ctrl+,");
    open.run();
    byId(c, "open-rules")!.run();
    expect(openSettings.mock.calls).toEqual([[], ["rules"]]);
    expect(ids(context())).not.toContain("settings");
  });

  it("lists actions, then the places, with a second Actions heading before the filters", () => {
    const accounts: AccountInfo[] = [
      { id: 1, email: "maya@example.com", name: "Work" } as AccountInfo,
      { id: 2, email: "maya@home.example", name: "Home" } as AccountInfo,
    ];
    const inbox = [thread("a", { unread: 1, category: "receipts" }), thread("b", { account_id: 2, unread: 1 }), thread("c")];
    const c = context(
      {},
      {
        shown: inbox,
        selected: 0,
        inboxCache: inbox,
        accounts,
        folders: [{ id: "Family", name: "Family", accountId: 1 }],
        snoozedCount: 3,
      },
    );
    expect(ids(c)).toEqual([
      "select-all", "compose", "reply", "reply-all", "forward", "forward-attachment", "archive", "trash", "snooze",
      "star", "fetch", "whats-new", "event-from-email", "day-panel", "theme", "remote-images", "add-account", "new-folder", "go-inbox", "go-mailbox",
      "toggle-unread", "toggle-attachments", "go-account-1", "go-account-2",
      "go-starred", "go-draft", "go-spam", "go-trash", "go-snoozed", "go-cat-receipts", "go-folder-Family",
    ]);
    const entries = paletteCommands(c);
    const sections = entries.map((e) => e.section).filter((s, i, all) => s !== all[i - 1]);
    expect(sections).toEqual(["Actions", "Go to", "Actions", "Go to", "Folders"]);
    expect(byId(c, "select-all")?.label).toBe("Select all 3 in this list");
    expect(byId(c, "go-inbox")?.hint).toBe("2");
    expect(byId(c, "go-account-2")).toMatchObject({ label: "Home inbox", hint: "1" });
    expect(byId(c, "go-snoozed")?.hint).toBe("3");
    expect(byId(c, "go-mailbox")?.hint).toBeUndefined();
  });

  it("with every switch on, lists each entry in its place", () => {
    const inbox = [thread("a", { unread: 1, category: "needs-reply" }), thread("b", { category: "mine", unread: 1 })];
    const c = context(
      { openSettings: () => {}, openWeek: () => {} },
      {
        shown: inbox,
        selected: 1,
        inboxCache: inbox,
        ai: { ...aiFeaturesOff, sort: true, translate: true },
        categories: [{ id: "mine", name: "Travel" }],
      },
    );
    expect(ids(c)).toEqual([
      "select-all", "compose", "reply", "reply-all", "forward", "forward-attachment", "archive", "trash", "snooze",
      "star", "fetch", "categorize", "resort", "translate", "whats-new", "settings", "open-rules", "event-from-email",
      "week-view", "day-panel", "theme", "remote-images", "new-category", "add-account", "new-folder", "go-inbox",
      "go-mailbox", "toggle-unread", "toggle-attachments", "go-starred", "go-draft", "go-spam", "go-trash",
      "go-snoozed", "go-cat-needs-reply", "go-cat-mine",
    ]);
    expect(byId(c, "week-view")).toMatchObject({ section: "Actions", label: "Open my week", keywords: "calendar week schedule agenda open week" });
    expect(byId(c, "new-category")).toMatchObject({ label: "New view", section: "Actions" });
    expect(byId(c, "go-cat-mine")).toMatchObject({ label: "Travel", hint: "1", keywords: "category view custom" });
  });

  it("opens the new-folder field for the first account, else the first folder's, else account 0", () => {
    const newFolder = vi.fn();
    const accounts = [{ id: 4, email: "a@example.com" } as AccountInfo];
    byId(context({ newFolder }, { accounts, folders: [{ id: "F", name: "F", accountId: 7 }] }), "new-folder")!.run();
    byId(context({ newFolder }, { folders: [{ id: "F", name: "F", accountId: 7 }] }), "new-folder")!.run();
    byId(context({ newFolder }), "new-folder")!.run();
    expect(newFolder.mock.calls).toEqual([[4], [7], [0]]);
  });

  it("offers selection actions only with a selected thread and the right to change it", () => {
    const shown = [thread("a")];
    expect(ids(context({}, { shown }))).not.toContain("archive");
    expect(ids(context({ canModify: false }, { shown, selected: 0 }))).not.toContain("archive");
    expect(ids(context({ canSend: false }, { shown, selected: 0 }))).not.toContain("compose");
    const trash = { kind: "system", id: "TRASH", name: "Trash" } as const;
    expect(ids(context({}, { shown, selected: 0, view: trash }))).not.toContain("trash");
  });

  it("offers replies and forwards of the selected thread to an account that may send", () => {
    const shown = [thread("a"), thread("b")];
    const reply = vi.fn();
    const c = context({ reply }, { shown, selected: 1 });
    byId(c, "reply-all")!.run();
    byId(c, "forward-attachment")!.run();
    expect(reply.mock.calls).toEqual([
      ["replyAll", "b"],
      ["forward", "b", true],
    ]);
    expect(byId(c, "forward-attachment")?.label).toBe("Forward selected message as attachment");
    expect(ids(context({}, { shown }))).not.toContain("reply");
    expect(ids(context({ canSend: false }, { shown, selected: 0 }))).not.toContain("forward");
  });

  it("labels switches by their current state and runs them the other way", () => {
    const star = vi.fn();
    const shown = [thread("a", { starred: 1 })];
    const starred = byId(context({ star }, { shown, selected: 0 }), "star")!;
    expect(starred.label).toBe("Unstar selected message");
    starred.run();
    expect(star).toHaveBeenCalledWith(["a"], false);

    expect(byId(context({ theme: "dark" }), "theme")?.label).toBe("Switch to light theme");
    expect(byId(context({ dayPanelShown: true }), "day-panel")?.label).toBe("Hide my day");
    expect(byId(context({ remoteImagesLoad: false }), "remote-images")?.label).toBe("Load remote images");

    // A category view outside Arrivals has its own unread-only switch.
    const setViewsUnreadOnly = vi.fn();
    const flags = { unreadOnly: true, viewsUnreadOnly: false, attachmentsOnly: true, accountFilter: null };
    const outside = context({ setViewsUnreadOnly }, { view: { kind: "category", id: "receipts" }, flags });
    expect(byId(outside, "toggle-unread")?.label).toBe("Show unread mail only");
    byId(outside, "toggle-unread")!.run();
    expect(setViewsUnreadOnly).toHaveBeenCalledWith(true);
    expect(byId(context({}, { flags }), "toggle-unread")?.label).toBe("Show read mail too");
    expect(byId(outside, "toggle-attachments")?.label).toBe("Show mail without attachments too");
  });

  it("offers AI sorting only while it is on, and an event only from a selected thread", () => {
    expect(ids(context())).not.toContain("categorize");
    const categorize = vi.fn();
    const resort = vi.fn();
    const on = context({ categorize, resort }, { ai: { ...aiFeaturesOff, sort: true } });
    expect(ids(on).slice(ids(on).indexOf("fetch"), ids(on).indexOf("fetch") + 3)).toEqual(["fetch", "categorize", "resort"]);
    byId(on, "categorize")!.run();
    byId(on, "resort")!.run();
    expect(categorize).toHaveBeenCalledTimes(1);
    expect(resort).toHaveBeenCalledTimes(1);
    expect(byId(on, "resort")!.label).toBe("Sort all mail again");

    const eventFromEmail = vi.fn();
    expect(ids(context({}, { shown: [thread("a")] }))).not.toContain("event-from-email");
    byId(context({ eventFromEmail }, { shown: [thread("a")], selected: 0 }), "event-from-email")!.run();
    expect(eventFromEmail).toHaveBeenCalledWith("a");
    expect(byId(context(), "add-account")?.keywords).toContain("gmail icloud apple");
  });

  it("names a folder id held by two accounts apart", () => {
    const folders = [
      { id: "Family", name: "Family", accountId: 1 },
      { id: "Family", name: "Family", accountId: 2 },
    ];
    expect(ids(context({}, { folders })).filter((id) => id.startsWith("go-folder"))).toEqual([
      "go-folder-Family",
      "go-folder-Family-2",
    ]);
  });

  it("offers Translate email with AI translation on and a thread selected, and raises the reader's counter", () => {
    const translate = vi.fn();
    const ai = { ...aiFeaturesOff, translate: true };
    const shown = [thread("a")];
    expect(ids(context({ translate }, { shown, selected: -1, ai }))).not.toContain("translate");
    expect(ids(context({ translate }, { shown, selected: 0, ai: aiFeaturesOff }))).not.toContain("translate");
    const entry = byId(context({ translate }, { shown, selected: 0, ai }), "translate")!;
    expect(entry).toMatchObject({ section: "Actions", label: "Translate email", keywords: "translate language selection" });
    entry.run();
    expect(translate).toHaveBeenCalledTimes(1);
  });
});
