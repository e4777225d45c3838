// @vitest-environment jsdom
import { afterEach, expect, test } from "vitest";
import { Tag, Plane } from "lucide-react";
import { railHoverExpandStore } from "../../core/preferences";
import { companyDomain } from "../../core/companyDomain";
import { folderIcon, folderIconChoices } from "./folderIcons";
import { looksLikeSearchSyntax } from "./searchSyntax";
import { randomSmartFolderExample, smartFolderExamples } from "./smartFolderExamples";

afterEach(() => {
  localStorage.clear();
  railHoverExpandStore.reload();
});

test("24 icon choices; an unknown or empty name gives the tag", () => {
  expect(folderIconChoices).toHaveLength(24);
  expect(folderIcon("plane")).toBe(Plane);
  expect(folderIcon("no-such-icon")).toBe(Tag);
  expect(folderIcon("")).toBe(Tag);
  expect(folderIcon(undefined)).toBe(Tag);
});

test.each([
  ["ann@Acme-Outdoor.COM", "acme-outdoor.com"],
  ["ann@gmail.com", null],
  ["ann@Proton.me", null],
  ["no address", null],
  ["a@b.example@c.com", "b.example"],
  ["a@", null],
])("companyDomain(%s) is %s", (address, domain) => {
  expect(companyDomain(address)).toBe(domain);
});

test.each([
  ["from:zorla is:unread", true],
  ["has:attachment type:pdf", true],
  ["bills -from:me", true],
  ["CATEGORY:newsletters", true],
  ["bills and receipts from suppliers", false],
  ["from: zorla", false],
  ["notfrom:zorla", false],
  ["meeting at 10:30", false],
])("looksLikeSearchSyntax(%s) is %s", (text, search) => {
  expect(looksLikeSearchSyntax(text)).toBe(search);
});

test("each example can come up, and only those", () => {
  const seen = new Set<string>();
  for (let i = 0; i < 8; i++) seen.add(randomSmartFolderExample(() => (i + 0.5) / 8).name);
  expect(seen).toEqual(new Set(smartFolderExamples.map((e) => e.name)));
  expect(randomSmartFolderExample(() => 0.999999).name).toBe("Events");
});

test.each([
  [null, true],
  ["1", true],
  ["yes", true],
  ["0", false],
])("the rail expands on hover with %s stored: %s", (stored, on) => {
  if (stored !== null) localStorage.setItem("quillpost.railHoverExpand", stored);
  railHoverExpandStore.reload();
  expect(railHoverExpandStore.get()).toBe(on);
});
