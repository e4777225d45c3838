// @vitest-environment node
import { describe, expect, test, vi } from "vitest";
import type { ContextMenuItem } from "../../core/ContextMenu";
import { thread } from "../testFixtures";
import type { View } from "../views";
import { bulkActions, soleAccount, type BulkOperations } from "./bulkActions";
import { threadMenuItems, type ThreadMenuActions } from "./threadMenu";

const folders = [
  { id: "Label_1", name: "Work", accountId: 1 },
  { id: "Clients", name: "Clients", accountId: 2 },
];
const tags = [
  { id: "tag-a", name: "Taxes" },
  { id: "tag-b", name: "Plans" },
];

function actionsSpy(): ThreadMenuActions {
  return new Proxy({} as ThreadMenuActions, {
    get: (target, key: string) => ((target as unknown as Record<string, unknown>)[key] ??= vi.fn()),
  });
}

const labels = (items: ContextMenuItem[]) => items.map((i) => (i.children ? `${i.label} ▸` : i.label) + (i.divider ? " —" : ""));

function menu(view: View, rights: { canModify: boolean; canSend: boolean }, patch = {}, aiSort = false) {
  const actions = actionsSpy();
  const items = threadMenuItems({
    thread: thread("t", { from_name: "Dana", from_email: "dana@acme.example", ...patch }),
    index: 2,
    view,
    ...rights,
    narrow: false,
    aiSort,
    categories: [{ id: "garden", name: "Garden" }],
    folders,
    tags,
    actions,
  });
  return { items, actions };
}

const inbox: View = { kind: "inbox" };
const trash: View = { kind: "system", id: "TRASH", name: "Trash" };
const spam: View = { kind: "system", id: "SPAM", name: "Spam" };
const sent: View = { kind: "system", id: "SENT", name: "Sent" };
const snoozed: View = { kind: "snoozed" };
const both = { canModify: true, canSend: true };

describe("the thread menu by view and rights", () => {
  test.each<[string, View, { canModify: boolean; canSend: boolean }, string[]]>([
    [
      "Arrivals, both rights",
      inbox,
      both,
      ["Open in full view —", "Reply", "Reply all", "Forward as attachment", "Mark as read", "Tag ▸", "Move to ▸", "Star",
        "Pin to the top", "Mute", "Snooze…", "Archive", "Delete", "Move to Spam", "Apply rules —", "Find emails from Dana",
        "Find emails from acme.example", "Block Dana…"],
    ],
    [
      "Trash",
      trash,
      both,
      ["Move to Inbox —", "Open in full view —", "Reply", "Reply all", "Forward as attachment", "Mark as read", "Tag ▸",
        "Move to ▸", "Star", "Pin to the top", "Mute", "Snooze…", "Archive", "Apply rules —", "Find emails from Dana",
        "Find emails from acme.example", "Block Dana…"],
    ],
    [
      "Sent offers Send again and a follow-up",
      sent,
      both,
      ["Open in full view —", "Reply", "Reply all", "Forward as attachment", "Send again", "Mark as read", "Tag ▸", "Move to ▸",
        "Star", "Pin to the top", "Mute", "Remind me if no reply…", "Snooze…", "Archive", "Delete", "Move to Spam",
        "Apply rules —", "Find emails from Dana", "Find emails from acme.example", "Block Dana…"],
    ],
    [
      "only the right to send",
      inbox,
      { canModify: false, canSend: true },
      ["Open in full view —", "Reply", "Reply all", "Forward as attachment —", "Find emails from Dana", "Find emails from acme.example"],
    ],
    [
      "only the right to change",
      snoozed,
      { canModify: true, canSend: false },
      ["Open in full view —", "Mark as read", "Tag ▸", "Move to ▸", "Unsnooze", "Star", "Pin to the top", "Mute",
        "Change snooze time…", "Archive", "Delete", "Move to Spam", "Apply rules —", "Find emails from Dana",
        "Find emails from acme.example", "Block Dana…"],
    ],
  ])("%s", (_, view, rights, expected) => {
    expect(labels(menu(view, rights, { unread: 1 }).items)).toEqual(expected);
  });

  test("Spam starts with Not spam; Move to offers Inbox first, then only the thread's account's folders", () => {
    const { items, actions } = menu(spam, both);
    expect(items[0]!.label).toBe("Not spam");
    items[0]!.onClick!();
    expect(actions.moveToInbox).toHaveBeenCalledWith(["t"], "SPAM");
    const move = items.find((i) => i.label === "Move to")!;
    expect(labels(move.children!)).toEqual(["Inbox —", "Work"]);
    move.children![1]!.onClick!();
    expect(actions.move).toHaveBeenCalledWith(["t"], "Label_1", 1);
  });

  test("a public address offers no domain search; a reply or a follow-up set changes the reminder item", () => {
    const own = menu(inbox, both, { from_email: "dana@gmail.com", from_name: "", responded: "replied" });
    expect(labels(own.items)).toContain("Remind me if no reply…");
    expect(labels(own.items).filter((l) => l.startsWith("Find"))).toEqual(["Find emails from dana@gmail.com"]);
    own.items.find((i) => i.label === "Find emails from dana@gmail.com")!.onClick!();
    expect(own.actions.search).toHaveBeenCalledWith("from:dana@gmail.com");
    own.items.find((i) => i.label === "Block dana@gmail.com…")!.onClick!();
    expect(own.actions.block).toHaveBeenCalledWith("", "dana@gmail.com");
    const set = menu(inbox, both, { remind_at: 5, responded: "replied" });
    expect(labels(set.items)).toContain("Cancel reminder");
    expect(labels(set.items)).not.toContain("Remind me if no reply…");
  });

  test("the tag submenu ticks the thread's tags and removes them; AI sorting adds Categorize", () => {
    const { items, actions } = menu(inbox, both, { labels: [{ id: "tag-a", name: "Taxes" }] }, true);
    const tag = items.find((i) => i.label === "Tag")!;
    expect(labels(tag.children!)).toEqual(["✓ Taxes", "Plans", "New tag…"]);
    tag.children![0]!.onClick!();
    expect(actions.untag).toHaveBeenCalledWith(["t"], "tag-a");
    tag.children![1]!.onClick!();
    expect(actions.tag).toHaveBeenCalledWith(["t"], "Plans");
    const categorize = items.find((i) => i.label === "Categorize")!;
    expect(labels(categorize.children!)).toEqual(["Needs reply", "Notifications", "Newsletters", "Receipts", "Other", "Garden —", "Add new…"]);
  });
});

describe("bulk actions", () => {
  const ops = () =>
    new Proxy({} as BulkOperations, { get: (t, k: string) => ((t as unknown as Record<string, unknown>)[k] ??= vi.fn()) });
  const entries = (view: View, checked = [thread("a", { unread: 1 })], more: { aiSort?: boolean } = {}) => {
    const o = ops();
    const list = bulkActions({
      view,
      checkedThreads: checked,
      checkedIds: () => checked.map((t) => t.id),
      folders,
      tags,
      categories: [],
      aiSort: more.aiSort ?? false,
      trashHint: "#",
      ops: o,
    });
    return { list, ops: o };
  };

  test("the entries by view", () => {
    expect(entries(inbox).list.map((a) => a.bar)).toEqual(["Archive", "Delete", "Spam", "Read", "Star", "Pin", "Mute", "Apply rules", "Move to", "Tag"]);
    expect(entries(trash).list.map((a) => a.bar)).toEqual(["Move to Inbox", "Archive", "Read", "Star", "Pin", "Mute", "Apply rules", "Move to", "Tag"]);
    expect(entries(spam, [thread("a", { starred: 1, pinned: 1, muted: 1 })], { aiSort: true }).list.map((a) => a.bar)).toEqual([
      "Not spam", "Archive", "Delete", "Unread", "Unstar", "Unpin", "Unmute", "Apply rules", "Move to", "Tag", "Categorize",
    ]);
    expect(entries(inbox).list.find((a) => a.key === "trash")!.title).toBe("Move to Trash (#)");
  });

  test("Move to over two accounts lists no folders; over one account its folders", () => {
    const mixed = [thread("a"), thread("b", { account_id: 2 })];
    expect(soleAccount(mixed)).toBeNull();
    expect(entries(inbox, mixed).list.find((a) => a.key === "move")!.dropDown!.items).toEqual([]);
    const folderView: View = { kind: "label", id: "Label_1", name: "Work" };
    expect(labels(entries(folderView, mixed).list.find((a) => a.key === "move")!.dropDown!.items)).toEqual(["Inbox —"]);
    const one = entries(inbox, [thread("a", { account_id: 2 })]);
    const items = one.list.find((a) => a.key === "move")!.dropDown!.items;
    expect(labels(items)).toEqual(["Clients"]);
    items[0]!.onClick!();
    expect(one.ops.move).toHaveBeenCalledWith(["a"], "Clients", 2);
  });
});
