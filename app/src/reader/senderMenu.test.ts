import { expect, test, vi } from "vitest";
import { companyDomain } from "../core/companyDomain";
import { senderMenuItems } from "./senderMenu";

test("companyDomain: lower case, nothing for public mail services or no at sign", () => {
  expect(companyDomain("ann@Acme-Outdoor.COM")).toBe("acme-outdoor.com");
  expect(companyDomain("ann@gmail.com")).toBeNull();
  expect(companyDomain("ann@Proton.me")).toBeNull();
  expect(companyDomain("no address")).toBeNull();
  expect(companyDomain("a@b@c.com")).toBe("b");
});

test("items in order, with the handlers' arguments", () => {
  const onComposeTo = vi.fn();
  const onSearchFrom = vi.fn();
  const onBlockSender = vi.fn();
  const items = senderMenuItems({ name: "Ann Lee", email: "ann@acme.com" }, { onComposeTo, onSearchFrom, onBlockSender });
  expect(items.map((i) => i.label)).toEqual([
    "Copy ann@acme.com",
    "Copy Ann Lee",
    "New email to Ann Lee",
    "Find emails from Ann Lee",
    "Find emails from acme.com",
    "Block Ann Lee…",
  ]);
  items[2]!.onClick!();
  items[3]!.onClick!();
  items[4]!.onClick!();
  items[5]!.onClick!();
  expect(onComposeTo).toHaveBeenCalledWith("Ann Lee <ann@acme.com>");
  expect(onSearchFrom.mock.calls).toEqual([["ann@acme.com"], ["acme.com"]]);
  expect(onBlockSender).toHaveBeenCalledWith("Ann Lee", "ann@acme.com");
});

test("without a name the address is the label; without handlers only the copy items", () => {
  const onComposeTo = vi.fn();
  const items = senderMenuItems({ name: "", email: "bo@gmail.com" }, { onComposeTo, onSearchFrom: () => {} });
  expect(items.map((i) => i.label)).toEqual(["Copy bo@gmail.com", "New email to bo@gmail.com", "Find emails from bo@gmail.com"]);
  items[1]!.onClick!();
  expect(onComposeTo).toHaveBeenCalledWith("bo@gmail.com");
  expect(senderMenuItems({ name: "Cy", email: "" }, {}).map((i) => i.label)).toEqual(["Copy Cy"]);
});
