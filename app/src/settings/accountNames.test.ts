// @vitest-environment node
import { expect, test } from "vitest";
import type { AccountInfo } from "../core/sidecar";
import { accountDisplayName, accountLabel } from "./accountNames";

const gmail: AccountInfo = { id: 1, email: "maya@gmail.com", provider: "gmail" };
const gmail2: AccountInfo = { id: 2, email: "work@gmail.com", provider: "gmail" };
const icloud: AccountInfo = { id: 3, email: "maya@icloud.com", provider: "icloud" };
const imap: AccountInfo = { id: 4, email: "maya@lindqvist.studio", provider: "imap" };
const outlook: AccountInfo = { id: 5, email: "m@outlook.com", provider: "outlook" };

test.each([
  ["one Gmail beside iCloud", gmail, [gmail, icloud], "Gmail"],
  ["one iCloud beside Gmail", icloud, [gmail, icloud], "iCloud"],
  ["the only Outlook", outlook, [outlook], "Outlook"],
  ["two Gmail accounts: the first", gmail, [gmail, gmail2], "maya@gmail.com"],
  ["two Gmail accounts: the second", gmail2, [gmail, gmail2], "work@gmail.com"],
  ["IMAP, even alone", imap, [imap], "maya@lindqvist.studio"],
  ["no provider", { id: 6, email: "x@y.org" }, [], "x@y.org"],
])("accountLabel: %s", (_, account, accounts, label) => {
  expect(accountLabel(account, accounts)).toBe(label);
});

test.each([
  ["its own name", { ...imap, name: "Studio" }, [imap], "Studio"],
  ["the name its address carries elsewhere", gmail, [gmail, { ...gmail, id: 9, name: "Maya L." }], "Maya L."],
  ["an empty name falls through to the label", { ...gmail, name: "" }, [gmail, icloud], "Gmail"],
  ["no name anywhere: the label", gmail2, [gmail, gmail2], "work@gmail.com"],
])("accountDisplayName: %s", (_, account, accounts, name) => {
  expect(accountDisplayName(account, accounts)).toBe(name);
});
